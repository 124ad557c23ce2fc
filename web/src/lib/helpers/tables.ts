// Sorting of table rows, statistic values, status labels and licence-code filtering.
import { formatCurrency } from './money';
import { dayNumberOf, localDayNumber } from './dates';

export type SortDirection = 'asc' | 'desc';

function compareRaw(a: unknown, b: unknown): number {
  if (a === b) return 0;
  if (typeof a === 'number' && typeof b === 'number') return a < b ? -1 : a > b ? 1 : 0;
  const x = String(a ?? '');
  const y = String(b ?? '');
  return x < y ? -1 : x > y ? 1 : 0;
}

/** A stable sort on the raw values of one key; equal values keep their order either way. */
export function sortRows<T extends Record<string, unknown>>(rows: readonly T[], key: string, direction: SortDirection): T[] {
  const sign = direction === 'asc' ? 1 : -1;
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => sign * compareRaw(a.row[key], b.row[key]) || a.index - b.index)
    .map(({ row }) => row);
}

const numberFormat = new Intl.NumberFormat('ro-RO');

export function formatStatValue(value: number | string, format: string): string {
  if (typeof value === 'string') return value;
  switch (format) {
    case 'currency':
      return formatCurrency(value);
    case 'percent':
      return `${value.toFixed(1)}%`;
    case 'number':
      return numberFormat.format(value);
    default:
      return String(value);
  }
}

export function formatTrend(trend: number): { arrow: string; color: string; text: string } {
  const arrow = trend > 0 ? '↑' : trend < 0 ? '↓' : '→';
  const color = trend > 0 ? 'text-green-600' : trend < 0 ? 'text-red-600' : 'text-gray-500';
  return { arrow, color, text: `${Math.abs(trend).toFixed(1)}%` };
}

const statusLabels: Record<string, string> = {
  paid: 'Achitat',
  pending: 'În așteptare',
  overdue: 'Întârziat',
  cancelled: 'Anulat',
  active: 'Activ'
};

export function statusLabel(status: string, label?: string | null): string {
  return label || statusLabels[status] || status;
}

/** Calendar days until an expiry date (negative once past); null without a date. */
export function expiryDays(expiryDate: string | null | undefined, now: Date = new Date()): number | null {
  if (!expiryDate) return null;
  const target = dayNumberOf(expiryDate);
  return target === null ? null : target - localDayNumber(now);
}

export function expiryBadge(expiryDate: string | null | undefined, warningDays = 30, now: Date = new Date()) {
  const days = expiryDays(expiryDate, now);
  if (days === null) return { text: 'N/A', classes: 'bg-gray-100 text-gray-800' };
  if (days < 0) return { text: `Expirat cu ${Math.abs(days)} zile`, classes: 'bg-red-100 text-red-800' };
  if (days <= warningDays) return { text: `${days} zile`, classes: 'bg-yellow-100 text-yellow-800' };
  return { text: `${days} zile`, classes: 'bg-green-100 text-green-800' };
}

export function filterCategoryCodes(
  allCodes: readonly string[],
  givenCodes: readonly string[] | null | undefined,
  extraCodes: readonly string[] = [],
  includeBaseCodes = false
): string[] {
  if (!givenCodes || givenCodes.length === 0) return [...allCodes];
  const allowed = new Set(givenCodes);
  if (includeBaseCodes) {
    for (const code of givenCodes) if (code.length >= 2 && code.endsWith('E')) allowed.add(code.slice(0, -1));
  }
  for (const code of extraCodes) if (code) allowed.add(code);
  return allCodes.filter((code) => allowed.has(code));
}
