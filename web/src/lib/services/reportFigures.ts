// The computations behind the reports the page still does itself: month names, category labels,
// expiry states and the grouping of rows into the financial and instructors reports' figures.
// The overview's and the students report's figures are worked out by the database.
import { addDaysISO, daysBetweenISO, parseCalendarDate, toISODate } from '$lib/helpers/dates';
import { fromBani, toBani } from '$lib/helpers/money';

export interface Period {
  from?: string | null;
  to?: string | null;
}

export interface MonthPoint {
  label: string;
  value: number;
}

const monthLabel = new Intl.DateTimeFormat('ro-RO', { month: 'short', year: 'numeric', timeZone: 'UTC' });

/** A month given by its first day (YYYY-MM-DD), as the charts name it ("ian. 2026"). */
export function monthName(firstDay: string): string {
  const date = parseCalendarDate(firstDay);
  return date ? monthLabel.format(new Date(Date.UTC(date.year, date.month - 1, 1))) : firstDay;
}

export interface CategoryItem {
  id: string;
  code: string;
  name: string;
}

export type ExpiryState = 'valid' | 'expiring' | 'expired' | 'not_set';

export interface ExpiryStatus {
  status: ExpiryState;
  expiryDate: string | null;
}

/** Calendar days from today to the date: below 0 expired, up to the window expiring, else valid. */
export function expiryStatus(date: string | null | undefined, today: string, windowDays = 90): ExpiryStatus {
  if (!date) return { status: 'not_set', expiryDate: null };
  const days = daysBetweenISO(today, date.slice(0, 10));
  if (days === null) return { status: 'not_set', expiryDate: null };
  if (days < 0) return { status: 'expired', expiryDate: date };
  if (days <= windowDays) return { status: 'expiring', expiryDate: date };
  return { status: 'valid', expiryDate: date };
}

/** Sums rows in bani where an amount is read from each. */
export function sumInBani<T>(rows: readonly T[], amountOf: (row: T) => number | string | null | undefined): number {
  return fromBani(rows.reduce((sum, row) => sum + toBani(Number(amountOf(row) ?? 0)), 0));
}

/** First day of the current month and of the current year, and today, as local dates. */
export function calendarAnchors(now: Date = new Date()): { today: string; firstOfMonth: string; firstOfYear: string } {
  const today = toISODate(now);
  return { today, firstOfMonth: `${today.slice(0, 7)}-01`, firstOfYear: `${today.slice(0, 4)}-01-01` };
}

export const personName = (first: string | null | undefined, last: string | null | undefined): string =>
  `${first ?? ''} ${last ?? ''}`;

export interface StudentNameRow {
  first_name?: string | null;
  last_name?: string | null;
}

/** A student's name as the reports show it: first name, a space, last name; "N/A" without a student. */
export function studentName(student: StudentNameRow | null | undefined): string {
  return student ? personName(student.first_name, student.last_name) : 'N/A';
}

export interface CategoryCount extends CategoryItem {
  count: number;
  label: string;
}

export interface CategoryRevenue extends CategoryItem {
  revenue: number;
  label: string;
}

export interface InstallmentReportRow {
  id: string;
  studentName: string;
  amount: number;
  paidAmount: number;
  remainingAmount: number;
  dueDate: string;
  daysOverdue?: number;
}

/** Whole days from the due date's UTC midnight to the moment given. */
export function daysLate(dueDate: string, now: Date): number {
  const due = parseCalendarDate(dueDate);
  const start = due ? Date.UTC(due.year, due.month - 1, due.day) : now.getTime();
  return Math.floor((now.getTime() - start) / 86_400_000);
}

export interface InstructorRow {
  id: string;
  first_name: string | null;
  last_name: string | null;
  is_instructor: boolean | null;
  is_professor: boolean | null;
  categories: string[] | null;
}

export interface InstructorActivity {
  id: string;
  name: string;
  role: string;
  categories: string[];
  activeStudents: number;
  completedStudents: number;
  practicalStudents: number;
  theoryStudents: number;
}

export const expiryColumns = [
  'license_expiry_date',
  'certificate_expiry_date',
  'medical_file_expiry_date',
  'psychological_test_expiry_date',
  'criminal_record_expiry_date'
] as const;

/** One row of the students report, as the database works it out. */
export interface StudentProgressRow {
  id: string;
  name: string;
  category: string;
  categoryId: string | null;
  categoryName: string;
  enrollmentDate: string | null;
  status: string;
  theoryProgress: number;
  theoryHours: string;
  practicalProgress: number;
  practicalHours: string;
  totalInvoiced: number;
  totalPaid: number;
}

/** A search text as a quoted filter value: its double quotes and backslashes escaped. */
export function quotedFilterValue(text: string): string {
  return `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}
