// The date field's reading of typed text, its range rule and its month grid.
import { parseCalendarDate } from './dates';

export const weekDays = ['Lun', 'Mar', 'Mie', 'Joi', 'Vin', 'Sâm', 'Dum'];
export const monthNames = [
  'Ianuarie', 'Februarie', 'Martie', 'Aprilie', 'Mai', 'Iunie',
  'Iulie', 'August', 'Septembrie', 'Octombrie', 'Noiembrie', 'Decembrie'
];
export const firstSelectableISO = '1900-01-01';
export const lastSelectableISO = '2200-12-31';

export const invalidDateMessage = 'Dată invalidă. Folosiți formatul ZZ.LL.AAAA';
export const outOfRangeMessage = 'Data este în afara intervalului permis';

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** ISO date of a complete DD.MM.YYYY naming a real day, else null. */
export function parseDisplayDate(text: string): string | null {
  const match = /^(\d{2})\.(\d{2})\.(\d{4})$/.exec(text.trim());
  if (!match) return null;
  const iso = `${match[3]}-${match[2]}-${match[1]}`;
  return parseCalendarDate(iso) ? iso : null;
}

export function displayFromISO(iso: string | null | undefined): string {
  const date = parseCalendarDate(iso ?? '');
  return date ? `${pad(date.day)}.${pad(date.month)}.${date.year}` : '';
}

/** Allowed when not before min and not after max, comparing their first ten characters. */
export function isWithinRange(iso: string, min?: string | null, max?: string | null): boolean {
  const day = iso.slice(0, 10);
  if (min && day < min.slice(0, 10)) return false;
  if (max && day > max.slice(0, 10)) return false;
  return true;
}

/**
 * Why the typed text of a date field cannot be saved, or '' when it can: an empty text is
 * refused only with a required message; any other text must name a real day in the range.
 */
export function dateTextProblem(text: string, range: { min?: string | null; max?: string | null } = {}, requiredMessage = ''): string {
  if (text.trim() === '') return requiredMessage;
  const iso = parseDisplayDate(text);
  if (!iso) return invalidDateMessage;
  return isWithinRange(iso, range.min ?? firstSelectableISO, range.max ?? lastSelectableISO) ? '' : outOfRangeMessage;
}

export interface CalendarCell {
  iso: string;
  day: number;
  inMonth: boolean;
}

/** Six weeks starting on Monday around the given month (1..12). */
export function monthGrid(year: number, month: number): CalendarCell[] {
  const first = new Date(0);
  first.setUTCFullYear(year, month - 1, 1);
  const mondayOffset = (first.getUTCDay() + 6) % 7;
  const cells: CalendarCell[] = [];
  for (let i = 0; i < 42; i += 1) {
    const date = new Date(first.getTime());
    date.setUTCDate(1 - mondayOffset + i);
    cells.push({
      iso: `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`,
      day: date.getUTCDate(),
      inMonth: date.getUTCMonth() === month - 1
    });
  }
  return cells;
}
