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

const activeEnrollment = (status: string | null | undefined) => status === 'active' || status === 'enrolled';

/** Students per instructor, active and completed, as driving instructor and as theory teacher. */
export function instructorActivity(
  instructors: readonly InstructorRow[],
  enrollments: ReadonlyArray<{ instructor_id: string | null; professor_id: string | null; status: string | null }>
): InstructorActivity[] {
  const tally = new Map<string, { practical: number; theory: number; completed: number }>();
  const of = (id: string) => {
    let entry = tally.get(id);
    if (!entry) tally.set(id, (entry = { practical: 0, theory: 0, completed: 0 }));
    return entry;
  };
  for (const row of enrollments) {
    for (const [id, link] of [[row.instructor_id, 'practical'], [row.professor_id, 'theory']] as const) {
      if (!id) continue;
      if (activeEnrollment(row.status)) of(id)[link] += 1;
      else if (row.status === 'completed') of(id).completed += 1;
    }
  }
  return instructors.map((instructor) => {
    const counts = tally.get(instructor.id) ?? { practical: 0, theory: 0, completed: 0 };
    const roles = [instructor.is_instructor ? 'Instructor' : null, instructor.is_professor ? 'Profesor' : null].filter(Boolean);
    return {
      id: instructor.id,
      name: personName(instructor.last_name, instructor.first_name),
      role: roles.length > 0 ? roles.join(' / ') : 'N/A',
      categories: instructor.categories ?? [],
      activeStudents: counts.practical + counts.theory,
      completedStudents: counts.completed,
      practicalStudents: counts.practical,
      theoryStudents: counts.theory
    };
  });
}

/** Distinct students of active enrolments that have a driving instructor or a theory teacher. */
export function assignedStudentCount(
  enrollments: ReadonlyArray<{ student_id: string; instructor_id: string | null; professor_id: string | null; status: string | null }>
): number {
  return new Set(
    enrollments.filter((row) => activeEnrollment(row.status) && (row.instructor_id || row.professor_id)).map((row) => row.student_id)
  ).size;
}

export const expiryColumns = [
  'license_expiry_date',
  'certificate_expiry_date',
  'medical_file_expiry_date',
  'psychological_test_expiry_date',
  'criminal_record_expiry_date'
] as const;

/** Instructors with at least one paper expiring within the window or already expired. */
export function documentAlertCount(instructors: ReadonlyArray<Record<string, unknown>>, today: string, windowDays = 90): number {
  const limit = addDaysISO(today, windowDays);
  return instructors.filter((row) =>
    expiryColumns.some((column) => {
      const value = row[column];
      return typeof value === 'string' && value !== '' && value.slice(0, 10) <= limit;
    })
  ).length;
}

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
