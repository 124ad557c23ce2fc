// Money: RON amounts with two decimals, added, split and compared in whole bani.
import { parseCalendarDate, isoFromUtcParts, localDayNumber, dayNumberOf } from './dates';

export interface PresetInstallment {
  label: string;
  percent: number;
  due_days: number;
}

export interface InstallmentRow {
  amount?: number | null;
  paid_amount?: number | null;
  status?: string | null;
}

/** Lei to whole bani, halves upward. */
export function toBani(amount: number): number {
  // Zero (and -0, which would print as "-0,00") is zero bani.
  if (amount === 0) return 0;
  const scaled = amount * 100;
  const whole = Math.round(scaled);
  // Below a billion bani twelve significant digits move the product by at most half a
  // thousandth, so unless it lies within a thousandth of a half its rounding is already the
  // answer. Lists sum thousands of amounts; the text round trip below is only for the rest.
  if (Math.abs(scaled) < 1e9 && Math.abs(Math.abs(scaled - whole) - 0.5) > 1e-3) return whole;
  // 1.005 * 100 is 100.49999999999999 in binary; twelve significant digits undo that.
  return Math.round(Number(scaled.toPrecision(12)));
}

export function fromBani(bani: number): number {
  return bani / 100;
}

const currencyFormat = new Intl.NumberFormat('ro-RO', {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
  useGrouping: 'always'
} as Intl.NumberFormatOptions);

/** The amount in the Romanian number format with two decimals and no currency (1.234,50). */
export function formatMoneyNumber(amount: number): string {
  return currencyFormat.format(amount);
}

export function formatCurrency(amount: number): string {
  return `${formatMoneyNumber(amount)} RON`;
}

const percentFormat = new Intl.NumberFormat('ro-RO', { style: 'percent', maximumFractionDigits: 1 });

export function formatPercent(value: number): string {
  return percentFormat.format(value / 100);
}

export function applyDiscount(
  total: number,
  discountType: string | null | undefined,
  discountValue: number | null | undefined
): number {
  if (!discountType || !discountValue) return total;
  if (discountType === 'fixed') return Math.max(0, total - discountValue);
  return Math.max(0, total - (total * discountValue) / 100);
}

export function splitInstallments(total: number, plan: PresetInstallment[]): number[] {
  const totalBani = toBani(total);
  const amounts: number[] = [];
  let assigned = 0;
  plan.forEach((element, index) => {
    if (index < plan.length - 1) {
      const part = toBani((total * element.percent) / 100);
      assigned += part;
      amounts.push(part);
    } else {
      amounts.push(totalBani - assigned);
    }
  });
  return amounts.map(fromBani);
}

/**
 * Due dates: the start date plus each element's days, counted on the calendar,
 * so a change of the clock between the two never moves a due date by a day.
 */
export function computeDueDates(startDate: string, plan: PresetInstallment[]): string[] {
  const start = parseCalendarDate(startDate);
  if (!start) throw new RangeError(`Invalid start date: ${startDate}`);
  return plan.map((element) => isoFromUtcParts(start.year, start.month, start.day + element.due_days));
}

export function percentOf(part: number, total: number): number {
  if (total === 0) return 0;
  return Math.min(100, Math.round((part / total) * 100));
}

export function remainingBalance(invoiceTotal: number | null | undefined, rows: InstallmentRow[]): number {
  let bani = toBani(invoiceTotal ?? 0);
  for (const row of rows) {
    const paid = toBani(row.paid_amount ?? 0);
    bani -= paid;
    if (row.status === 'cancelled') {
      const unpaid = toBani(row.amount ?? 0) - paid;
      if (unpaid > 0) bani -= unpaid;
    }
  }
  return fromBani(bani);
}

export function percentsSumTo100(plan: PresetInstallment[]): boolean {
  if (plan.length === 0) return false;
  const sum = plan.reduce((acc, element) => acc + element.percent, 0);
  return Math.abs(sum - 100) < 0.01;
}

export function validatePaymentAmount(amount: unknown, outstanding: number): string | null {
  if (amount === null || amount === undefined || typeof amount !== 'number' || !Number.isFinite(amount)) {
    return 'Introduceți o sumă validă';
  }
  if (amount <= 0) return 'Suma trebuie să fie mai mare decât 0';
  if (Math.abs(amount * 100 - Math.round(amount * 100)) > 0.000001) return 'Suma poate avea cel mult 2 zecimale';
  const excess = toBani(amount) - toBani(outstanding);
  if (excess > 0) return `Suma depășește totalul restant cu ${formatCurrency(fromBani(excess))}`;
  return null;
}

/** The payment methods a payment may be recorded with, in the order the choices list them. */
export const paymentMethods = ['cash', 'card', 'transfer', 'other'] as const;

const methodLabels: Record<string, string> = {
  cash: 'Numerar',
  card: 'Card',
  transfer: 'Transfer bancar',
  other: 'Altele'
};

export function paymentMethodLabel(method: string | null | undefined): string {
  if (!method) return '';
  return methodLabels[method] ?? method;
}

/** The label of a recorded payment's method, where any method outside the four reads as "Altele". */
export function recordedMethodLabel(method: string | null | undefined): string {
  return method && Object.hasOwn(methodLabels, method) ? methodLabels[method] : methodLabels.other;
}

export function statusBadgeClasses(status: string | null | undefined): string {
  switch (status) {
    case 'paid':
      return 'bg-green-100 text-green-800';
    case 'pending':
      return 'bg-yellow-100 text-yellow-800';
    case 'overdue':
      return 'bg-red-100 text-red-800';
    default:
      return 'bg-gray-100 text-gray-800';
  }
}

/** Whole calendar days from today to the value's local day (negative when past). */
export function daysUntil(value: Date | string, today: Date = new Date()): number {
  const target = dayNumberOf(value);
  return target === null ? Number.NaN : target - localDayNumber(today);
}
