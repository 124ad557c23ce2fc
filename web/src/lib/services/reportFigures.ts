// The computations behind the reports, apart from the reads: month buckets, category labels,
// fully paid invoices, expiry states and the grouping of rows into figures.
import { addDaysISO, daysBetweenISO, isoFromUtcParts, parseCalendarDate, toISODate } from '$lib/helpers/dates';
import { fromBani, toBani } from '$lib/helpers/money';

export interface Period {
  from?: string | null;
  to?: string | null;
}

export interface MonthPoint {
  label: string;
  value: number;
}

export interface MonthBuckets {
  /** YYYY-MM keys in order, with their labels. */
  buckets: Array<{ key: string; label: string }>;
  /** The dates read, inclusive. */
  rangeFrom: string;
  rangeTo: string;
}

const monthLabel = new Intl.DateTimeFormat('ro-RO', { month: 'short', year: 'numeric', timeZone: 'UTC' });
const pad2 = (n: number) => String(n).padStart(2, '0');

/** Month buckets of a period, or of the last N months up to the current one. */
export function buildMonthBuckets(months: number, period: Period = {}, now: Date = new Date()): MonthBuckets {
  const from = period.from ? parseCalendarDate(period.from) : null;
  const to = period.to ? parseCalendarDate(period.to) : null;
  const current = { year: now.getFullYear(), month: now.getMonth() + 1 };
  const startIndex = from ? from.year * 12 + from.month - 1 : current.year * 12 + current.month - 1 - (months - 1);
  const endIndex = to ? to.year * 12 + to.month - 1 : current.year * 12 + current.month - 1;
  const buckets: MonthBuckets['buckets'] = [];
  for (let index = startIndex; index <= endIndex; index += 1) {
    const year = Math.floor(index / 12);
    const month = (index % 12) + 1;
    buckets.push({ key: `${year}-${pad2(month)}`, label: monthLabel.format(new Date(Date.UTC(year, month - 1, 1))) });
  }
  const startYear = Math.floor(startIndex / 12);
  const endYear = Math.floor(endIndex / 12);
  return {
    buckets,
    rangeFrom: period.from || isoFromUtcParts(startYear, (startIndex % 12) + 1, 1),
    rangeTo: period.to || isoFromUtcParts(endYear, (endIndex % 12) + 2, 0)
  };
}

/** One point per bucket: the sum (in bani) or the count of the rows falling in its month. */
export function monthPoints<T>(
  buckets: MonthBuckets['buckets'],
  rows: readonly T[],
  dateOf: (row: T) => string | null | undefined,
  valueOf?: (row: T) => number
): MonthPoint[] {
  const totals = new Map<string, number>();
  for (const row of rows) {
    const key = (dateOf(row) ?? '').slice(0, 7);
    totals.set(key, (totals.get(key) ?? 0) + (valueOf ? toBani(valueOf(row)) : 1));
  }
  return buckets.map(({ key, label }) => {
    const total = totals.get(key) ?? 0;
    return { label, value: valueOf ? fromBani(total) : total };
  });
}

export interface CategoryItem {
  id: string;
  code: string;
  name: string;
}

/** The code as label, with the name added where another item has the same code. */
export function labelCategories<T extends CategoryItem>(items: readonly T[]): Array<T & { label: string }> {
  return items.map((item) => {
    const clash = items.some((other) => other !== item && other.code === item.code);
    const label = clash && item.name && item.name !== item.code ? `${item.code} (${item.name})` : item.code;
    return { ...item, label };
  });
}

export interface PaidInstallment {
  paid_amount?: number | string | null;
  status?: string | null;
}

/** Paid in full: the non-cancelled instalments' paid amounts reach the total (none at all: not paid). */
export function isInvoiceFullyPaid(totalPrice: number | string | null | undefined, installments: readonly PaidInstallment[]): boolean {
  const live = installments.filter((row) => row.status !== 'cancelled');
  if (live.length === 0) return false;
  const paid = live.reduce((sum, row) => sum + toBani(Number(row.paid_amount ?? 0)), 0);
  return paid >= toBani(Number(totalPrice ?? 0));
}

/** Percent of the invoices paid in full; 0 without invoices. */
export function completionRate(invoices: ReadonlyArray<{ total_price: number | string; payment_schedule?: PaidInstallment[] | null }>): number {
  if (invoices.length === 0) return 0;
  const paid = invoices.filter((invoice) => isInvoiceFullyPaid(invoice.total_price, invoice.payment_schedule ?? [])).length;
  return (paid / invoices.length) * 100;
}

/** (total − baseline) ÷ baseline in percent; 0 for a baseline of 0. */
export function studentsTrend(total: number, baseline: number): number {
  return baseline === 0 ? 0 : ((total - baseline) / baseline) * 100;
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

/** Whether an ISO date lies within a period (each bound only when given). */
export function inPeriod(date: string | null | undefined, period: Period): boolean {
  if (!date) return false;
  const day = date.slice(0, 10);
  if (period.from && day < period.from) return false;
  if (period.to && day > period.to) return false;
  return true;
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

export interface CategoryRevenueRow {
  total_price: number | string;
  enrollment?: { category_id?: string | null; category?: { code?: string | null; name?: string | null } | null } | null;
}

export interface CategoryRevenue extends CategoryItem {
  revenue: number;
  label: string;
}

/** Invoice totals per category (plain sums); invoices without a readable category go to "Necategorizat". */
export function revenueByCategory(invoices: readonly CategoryRevenueRow[]): CategoryRevenue[] {
  const groups = new Map<string, { id: string; code: string; name: string; revenue: number }>();
  for (const invoice of invoices) {
    const category = invoice.enrollment?.category;
    const id = invoice.enrollment?.category_id;
    const key = category && id ? id : 'unknown';
    let group = groups.get(key);
    if (!group) {
      group =
        key === 'unknown'
          ? { id: 'unknown', code: 'N/A', name: 'Necategorizat', revenue: 0 }
          : { id: key, code: category?.code ?? '', name: category?.name || category?.code || '', revenue: 0 };
      groups.set(key, group);
    }
    group.revenue += Number(invoice.total_price ?? 0);
  }
  return labelCategories([...groups.values()]).sort((a, b) => b.revenue - a.revenue);
}

export interface CategoryCount extends CategoryItem {
  count: number;
  label: string;
}

/** Enrolments per category, largest first (ties in order of first appearance). */
export function enrollmentsByCategory(
  enrollments: ReadonlyArray<{ category_id?: string | null; category?: { code?: string | null; name?: string | null } | null }>
): CategoryCount[] {
  const groups = new Map<string, { id: string; code: string; name: string; count: number }>();
  for (const row of enrollments) {
    if (!row.category_id || !row.category) continue;
    const group = groups.get(row.category_id) ?? {
      id: row.category_id,
      code: row.category.code ?? '',
      name: row.category.name || row.category.code || '',
      count: 0
    };
    group.count += 1;
    groups.set(row.category_id, group);
  }
  return labelCategories([...groups.values()]).sort((a, b) => b.count - a.count);
}

/** Plain sums per payment method, in the order the methods first appear. */
export function revenueByPaymentMethod(
  payments: ReadonlyArray<{ payment_method: string; amount: number | string }>
): Array<{ method: string; amount: number }> {
  const totals = new Map<string, number>();
  for (const payment of payments) totals.set(payment.payment_method, (totals.get(payment.payment_method) ?? 0) + Number(payment.amount));
  return [...totals].map(([method, amount]) => ({ method, amount }));
}

export interface InstallmentSourceRow {
  id: string;
  amount: number | string;
  paid_amount: number | string | null;
  due_date: string;
  status: string | null;
  invoice?: { student?: StudentNameRow | null } | null;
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

/** The unpaid, not cancelled instalments in due-date order, with what is left of each. */
export function openInstallmentRows(rows: readonly InstallmentSourceRow[], now?: Date): InstallmentReportRow[] {
  return rows
    .filter((row) => row.status !== 'cancelled' && toBani(Number(row.paid_amount ?? 0)) < toBani(Number(row.amount)))
    .sort((a, b) => (a.due_date < b.due_date ? -1 : a.due_date > b.due_date ? 1 : 0))
    .map((row) => {
      const amount = Number(row.amount);
      const paidAmount = Number(row.paid_amount ?? 0);
      const result: InstallmentReportRow = {
        id: row.id,
        studentName: studentName(row.invoice?.student),
        amount,
        paidAmount,
        remainingAmount: fromBani(toBani(amount) - toBani(paidAmount)),
        dueDate: row.due_date
      };
      if (now) {
        const due = parseCalendarDate(row.due_date);
        const start = due ? Date.UTC(due.year, due.month - 1, due.day) : now.getTime();
        result.daysOverdue = Math.floor((now.getTime() - start) / 86_400_000);
      }
      return result;
    });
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

export interface ProgressSourceStudent {
  id: string;
  first_name: string | null;
  last_name: string | null;
  student_invoices?: Array<{ total_price: number | string }> | null;
  lessons?: Array<{ duration_hours: number | string | null; lesson_type: string | null }> | null;
  student_enrollments?: Array<{
    enrollment_date: string | null;
    status: string | null;
    category_id: string | null;
    category?: { code?: string | null; name?: string | null; theory_hours?: number | null; practical_hours?: number | null } | null;
  }> | null;
}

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

const hoursText = (n: number) => String(Math.round(n * 100) / 100);

/** One progress row per student from its first enrolment, lessons, invoices and payments. */
export function studentProgressRows(
  students: readonly ProgressSourceStudent[],
  paidByStudent: ReadonlyMap<string, number>
): StudentProgressRow[] {
  return students.map((student) => {
    const enrollment = student.student_enrollments?.[0] ?? null;
    const category = enrollment?.category ?? null;
    const requiredTheory = Number(category?.theory_hours ?? 0);
    const requiredPractical = Number(category?.practical_hours ?? 0);
    let theory = 0;
    let practical = 0;
    for (const lesson of student.lessons ?? []) {
      const hours = Number(lesson.duration_hours ?? 0);
      if (lesson.lesson_type === 'theory') theory += hours;
      else if (lesson.lesson_type === 'practical') practical += hours;
    }
    return {
      id: student.id,
      name: personName(student.first_name, student.last_name),
      category: category?.code || 'N/A',
      categoryId: enrollment?.category_id ?? null,
      categoryName: category?.name || category?.code || 'N/A',
      enrollmentDate: enrollment?.enrollment_date ?? null,
      status: enrollment?.status || 'N/A',
      theoryProgress: requiredTheory > 0 ? (theory / requiredTheory) * 100 : 0,
      theoryHours: `${hoursText(theory)}/${hoursText(requiredTheory)}`,
      practicalProgress: requiredPractical > 0 ? (practical / requiredPractical) * 100 : 0,
      practicalHours: `${hoursText(practical)}/${hoursText(requiredPractical)}`,
      totalInvoiced: sumInBani(student.student_invoices ?? [], (row) => row.total_price),
      totalPaid: paidByStudent.get(student.id) ?? 0
    };
  });
}

/** Payments summed in bani per student. */
export function paidByStudent(payments: ReadonlyArray<{ student_id: string; amount: number | string }>): Map<string, number> {
  const bani = new Map<string, number>();
  for (const payment of payments) bani.set(payment.student_id, (bani.get(payment.student_id) ?? 0) + toBani(Number(payment.amount)));
  return new Map([...bani].map(([id, total]) => [id, fromBani(total)]));
}

/** A search text as a quoted filter value: its double quotes and backslashes escaped. */
export function quotedFilterValue(text: string): string {
  return `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}
