// Dates: stored as ISO calendar dates (YYYY-MM-DD), shown as DD.MM.YYYY, "today" is the local date.

export interface CalendarDate {
  year: number;
  month: number; // 1..12
  day: number;
}

const MS_PER_DAY = 86_400_000;
const isoDatePattern = /^(\d{4})-(\d{2})-(\d{2})$/;

const pad2 = (n: number): string => String(n).padStart(2, '0');
const pad4 = (n: number): string => String(n).padStart(4, '0');

/** Reads YYYY-MM-DD (the first ten characters) as a real calendar day, else null. */
export function parseCalendarDate(text: string | null | undefined): CalendarDate | null {
  if (!text) return null;
  const match = isoDatePattern.exec(text.slice(0, 10));
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const check = new Date(0);
  check.setUTCFullYear(year, month - 1, day);
  if (check.getUTCFullYear() !== year || check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) return null;
  return { year, month, day };
}

/** ISO date of a year, month (1..12) and day; days beyond the month roll over. */
export function isoFromUtcParts(year: number, month: number, day: number): string {
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  return `${pad4(date.getUTCFullYear())}-${pad2(date.getUTCMonth() + 1)}-${pad2(date.getUTCDate())}`;
}

/** Days since the epoch of the value's local calendar day; never affected by clock changes. */
export function localDayNumber(date: Date): number {
  return Math.round(Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / MS_PER_DAY);
}

function readDate(value: Date | string): Date | CalendarDate | null {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  const trimmed = value.trim();
  // A date alone is a calendar day, whatever the time zone.
  if (isoDatePattern.test(trimmed)) return parseCalendarDate(trimmed);
  const parsed = new Date(trimmed);
  return Number.isNaN(parsed.getTime()) ? null : parsed;
}

/** Days since the epoch of the local calendar day of a date or a date text; null when unreadable. */
export function dayNumberOf(value: Date | string): number | null {
  const date = readDate(value);
  if (!date) return null;
  if (date instanceof Date) return localDayNumber(date);
  return Math.round(Date.UTC(date.year, date.month - 1, date.day) / MS_PER_DAY);
}

function display(date: Date | CalendarDate): string {
  if (date instanceof Date) return `${pad2(date.getDate())}.${pad2(date.getMonth() + 1)}.${date.getFullYear()}`;
  return `${pad2(date.day)}.${pad2(date.month)}.${date.year}`;
}

/** DD.MM.YYYY of a date or a date text; "" when it does not read as a date. */
export function formatDate(value: Date | string): string {
  const date = readDate(value);
  return date ? display(date) : '';
}

/** Like formatDate, for values that may be missing. */
export function formatDateRo(value: Date | string | null | undefined): string {
  if (value === null || value === undefined || value === '') return '';
  return formatDate(value);
}

export function toISODate(date: Date): string {
  return `${pad4(date.getFullYear())}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function todayISO(): string {
  return toISODate(new Date());
}

/** True when the text's date (its first ten characters) is an earlier day than today, compared as text. */
export function isBeforeToday(dateText: string | null | undefined, today: string = todayISO()): boolean {
  if (!dateText) return false;
  return dateText.slice(0, 10) < today;
}

/** The ISO date a number of calendar days after an ISO date (negative: before). */
export function addDaysISO(isoDate: string, days: number): string {
  const date = parseCalendarDate(isoDate);
  if (!date) throw new RangeError(`Invalid date: ${isoDate}`);
  return isoFromUtcParts(date.year, date.month, date.day + days);
}

export function isoDateYearsFromNow(years: number, today: Date = new Date()): string {
  return toISODate(new Date(today.getFullYear() + years, today.getMonth(), today.getDate()));
}

export function isoDateYearsAgo(years: number, today: Date = new Date()): string {
  return isoDateYearsFromNow(-years, today);
}

/**
 * Whole days left of a validity that ends on the given date, counted in local calendar days:
 * 0 on the last valid day, negative once it has ended. Null when the date is unreadable.
 */
export function validityDaysLeft(dateText: string | null | undefined, now: Date = new Date()): number | null {
  const end = dateText ? dayNumberOf(dateText.slice(0, 10)) : null;
  return end === null ? null : end - localDayNumber(now);
}

/** A validity end date holds through that whole local day; it has ended from the next day on. */
export function validityEnded(dateText: string | null | undefined, now: Date = new Date()): boolean {
  const left = validityDaysLeft(dateText, now);
  return left !== null && left < 0;
}

/** Calendar days from the first ISO date to the second. */
export function daysBetweenISO(from: string, to: string): number | null {
  const a = parseCalendarDate(from);
  const b = parseCalendarDate(to);
  if (!a || !b) return null;
  return (Date.UTC(b.year, b.month - 1, b.day) - Date.UTC(a.year, a.month - 1, a.day)) / MS_PER_DAY;
}

/** A moment as a Romanian long date with hour and minute, for example "5 martie 2024, 09:05". */
export function formatDateTimeLongRo(value: Date | string): string {
  const date = typeof value === 'string' ? new Date(value) : value;
  if (Number.isNaN(date.getTime())) return '';
  const day = date.toLocaleDateString('ro-RO', { day: 'numeric', month: 'long', year: 'numeric' });
  const time = `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
  return `${day}, ${time}`;
}
