// The reports' data: every figure, series and list of the report pages and the payment totals
// of the dashboard home, for one school. The figures are worked out by the database's report
// procedures with the user's rights, one call per section; the page only names and formats them.
// Archived students leave the counts and lists of students, enrolments and lessons; their
// invoices and payments stay in every money figure, as money the school did invoice and receive.
import { backendClient } from '$lib/session/backendClient';
import { exportToCSV } from '$lib/helpers/csv';
import { fetchAllRows, type QueryRefinement } from './schoolRows';
import { fetchAllPages, rowsOfOneValue, valuesOfRow, type ReadAnswer } from './paging';
import {
  calendarAnchors,
  daysLate,
  expiryColumns,
  expiryStatus,
  monthName,
  studentName,
  sumInBani,
  type CategoryCount,
  type CategoryRevenue,
  type ExpiryStatus,
  type InstallmentReportRow,
  type InstructorActivity,
  type InstructorRow,
  type MonthPoint,
  type Period,
  type StudentProgressRow
} from './reportFigures';

export { exportToCSV };
export type { CategoryCount, CategoryRevenue, ExpiryStatus, InstallmentReportRow, InstructorActivity, MonthPoint, Period, StudentProgressRow };

export interface DashboardStats {
  totalStudents: number;
  studentsTrend: number;
  activeStudents: number;
  totalRevenue: number;
  revenueInPeriod: number;
  invoicedInPeriod: number;
  invoicedThisYear: number;
  completionRate: number;
}

/**
 * Every row of a procedure, range after range: a hosted gateway answers at most 1000 rows a
 * request. The reports' long tables come as one value instead (`callReportList`). Throws the
 * backend's error.
 */
function callReport<T>(name: string, args: Record<string, unknown>): Promise<T[]> {
  return fetchAllPages<T>((from, to) => backendClient.rpc(name, args).range(from, to) as unknown as PromiseLike<ReadAnswer<T>>);
}

const unreadableReport = 'Datele raportului nu au putut fi citite.';

/**
 * A report's rows answered as one value: a large school's thousands of rows in one request, the
 * report worked out once instead of once per range of 1000. Throws the backend's error.
 */
async function callReportList<T>(name: string, args: Record<string, unknown>): Promise<T[]> {
  return rowsOfOneValue(await backendClient.rpc(name, args), unreadableReport) as T[];
}

/** A period's bounds as the procedures take them: an empty bound is open. */
const periodArgs = (period: Period) => ({ p_from: period.from || null, p_to: period.to || null });

export async function getDashboardStats(schoolId: string, period: Period = {}): Promise<DashboardStats> {
  const [row] = await callReport<{
    total_students: number;
    active_students: number;
    students_trend: number;
    revenue_this_year: number | string;
    revenue_in_period: number | string;
    invoiced_in_period: number | string;
    invoiced_this_year: number | string;
    completion_rate: number;
  }>('report_overview_figures', { p_school_id: schoolId, p_today: calendarAnchors().today, ...periodArgs(period) });
  if (!row) throw new Error('Cifrele raportului nu au putut fi citite.');
  return {
    totalStudents: Number(row.total_students),
    studentsTrend: Number(row.students_trend),
    activeStudents: Number(row.active_students),
    totalRevenue: Number(row.revenue_this_year),
    revenueInPeriod: Number(row.revenue_in_period),
    invoicedInPeriod: Number(row.invoiced_in_period),
    invoicedThisYear: Number(row.invoiced_this_year),
    completionRate: Number(row.completion_rate)
  };
}

/** One point per month of the period (or of the last N months up to the current one). */
async function monthlySeries(name: string, column: string, schoolId: string, months: number, period: Period): Promise<MonthPoint[]> {
  const rows = await callReport<Record<string, number | string>>(name, {
    p_school_id: schoolId,
    p_today: calendarAnchors().today,
    p_months: months,
    ...periodArgs(period)
  });
  return rows.map((row) => ({ label: monthName(String(row.month)), value: Number(row[column]) }));
}

/** Enrolments per month of the period (or of the last N months). */
export function getMonthlyEnrollments(schoolId: string, months = 6, period: Period = {}): Promise<MonthPoint[]> {
  return monthlySeries('report_monthly_enrollments', 'enrollments', schoolId, months, period);
}

/** Money received per month of the period (or of the last N months), summed exactly. */
export function getMonthlyRevenue(schoolId: string, months = 12, period: Period = {}): Promise<MonthPoint[]> {
  return monthlySeries('report_monthly_revenue', 'revenue', schoolId, months, period);
}

export interface SchoolPaymentTotals {
  outstanding: number;
  overdueOutstanding: number;
  paid: number;
  pending: number;
  overdue: number;
  /** The procedure failed: every figure stands at 0 and must not be read as "nothing owed". */
  failed: boolean;
}

const numberOr0 = (value: unknown): number => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  return Number.isFinite(n) ? n : 0;
};

/** Outstanding money and instalment counts as of today; zeros when the backend cannot answer. */
export async function getSchoolPaymentTotals(schoolId: string): Promise<SchoolPaymentTotals> {
  const zero = { outstanding: 0, overdueOutstanding: 0, paid: 0, pending: 0, overdue: 0, failed: true };
  try {
    const { data, error } = await backendClient.rpc('get_school_payment_totals', {
      p_school_id: schoolId,
      p_today: calendarAnchors().today
    });
    const row = Array.isArray(data) ? data[0] : data;
    if (error || !row) return zero;
    return {
      outstanding: numberOr0(row.outstanding),
      overdueOutstanding: numberOr0(row.overdue_outstanding),
      paid: numberOr0(row.paid_count),
      pending: numberOr0(row.pending_count),
      overdue: numberOr0(row.overdue_count),
      failed: false
    };
  } catch {
    return zero;
  }
}

export async function getPaymentStatusCounts(schoolId: string): Promise<{ paid: number; pending: number; overdue: number }> {
  const { paid, pending, overdue } = await getSchoolPaymentTotals(schoolId);
  return { paid, pending, overdue };
}

export async function getEnrollmentsByCategory(schoolId: string): Promise<CategoryCount[]> {
  const rows = await callReport<{ category_id: string; code: string; name: string; label: string; enrollments: number }>(
    'report_enrollments_by_category',
    { p_school_id: schoolId }
  );
  return rows.map((row) => ({ id: row.category_id, code: row.code, name: row.name, label: row.label, count: Number(row.enrollments) }));
}

export interface StudentReportFilters {
  dateFrom?: string | null;
  dateTo?: string | null;
  status?: string | null;
  category?: string | null;
  search?: string | null;
}

/** One student of the students report as the database answers it: its values in this order. */
type StudentProgressTuple = [
  id: string,
  name: string,
  category: string,
  category_id: string | null,
  category_name: string,
  enrollment_date: string | null,
  status: string,
  theory_progress: number,
  theory_hours: string,
  practical_progress: number,
  practical_hours: string,
  total_invoiced: number | string,
  total_paid: number | string
];

/** The students report, one row per student, in one answer. Throws the backend's error. */
export async function getStudentProgressReport(schoolId: string, filters: StudentReportFilters = {}): Promise<StudentProgressRow[]> {
  const rows = await callReportList<unknown>('report_student_progress_list', {
    p_school_id: schoolId,
    p_from: filters.dateFrom || null,
    p_to: filters.dateTo || null,
    p_status: filters.status || null,
    p_category: filters.category || null,
    p_search: filters.search?.trim() || null
  });
  return rows.map((row) => {
    const [id, name, category, categoryId, categoryName, enrollmentDate, status, theoryProgress, theoryHours, practicalProgress, practicalHours, totalInvoiced, totalPaid] =
      valuesOfRow<StudentProgressTuple>(row, 13, unreadableReport);
    return {
      id,
      name,
      category,
      categoryId,
      categoryName,
      enrollmentDate,
      status,
      theoryProgress: Number(theoryProgress),
      theoryHours,
      practicalProgress: Number(practicalProgress),
      practicalHours,
      totalInvoiced: Number(totalInvoiced),
      totalPaid: Number(totalPaid)
    };
  });
}

interface OpenInstallment {
  id: string;
  student_name: string;
  amount: number | string;
  paid_amount: number | string;
  remaining_amount: number | string;
  due_date: string;
}

const installmentRow = (row: OpenInstallment): InstallmentReportRow => ({
  id: row.id,
  studentName: row.student_name,
  amount: Number(row.amount),
  paidAmount: Number(row.paid_amount),
  remainingAmount: Number(row.remaining_amount),
  dueDate: row.due_date
});

/** Unpaid instalments due from today to the end of a window of whole calendar days. */
export async function getUpcomingInstallments(schoolId: string, days = 30): Promise<InstallmentReportRow[]> {
  const rows = await callReportList<OpenInstallment>('report_upcoming_installments_list', {
    p_school_id: schoolId,
    p_today: calendarAnchors().today,
    p_days: days
  });
  return rows.map(installmentRow);
}

/** Unpaid instalments due before today, with the whole days elapsed since their due date. */
export async function getOverdueInstallments(schoolId: string): Promise<InstallmentReportRow[]> {
  const now = new Date();
  const rows = await callReportList<OpenInstallment>('report_overdue_installments_list', {
    p_school_id: schoolId,
    p_today: calendarAnchors(now).today
  });
  return rows.map((row) => ({ ...installmentRow(row), daysOverdue: daysLate(row.due_date, now) }));
}

const periodFilter =
  (column: string, period: Period): QueryRefinement =>
  (q) => {
    let query = q;
    if (period.from) query = query.gte(column, period.from);
    if (period.to) query = query.lte(column, period.to);
    return query;
  };

export async function getRevenueByCategory(schoolId: string, period: Period = {}): Promise<CategoryRevenue[]> {
  const rows = await callReport<{ category_id: string; code: string; name: string; label: string; revenue: number | string }>(
    'report_revenue_by_category',
    { p_school_id: schoolId, ...periodArgs(period) }
  );
  return rows.map((row) => ({ id: row.category_id, code: row.code, name: row.name, label: row.label, revenue: Number(row.revenue) }));
}

export interface PeriodPayments {
  /** The money received in the period, summed in bani (the overview's "income in period"). */
  total: number;
  byMethod: Array<{ method: string; amount: number }>;
}

/** The period's payments summed per payment method, and their sum. */
export async function getPeriodPayments(schoolId: string, period: Period = {}): Promise<PeriodPayments> {
  const rows = await callReport<{ payment_method: string; amount: number | string }>('report_revenue_by_payment_method', {
    p_school_id: schoolId,
    ...periodArgs(period)
  });
  const byMethod = rows.map((row) => ({ method: row.payment_method, amount: Number(row.amount) }));
  return { total: sumInBani(byMethod, (row) => row.amount), byMethod };
}

export async function getRevenueByPaymentMethod(schoolId: string, period: Period = {}): Promise<Array<{ method: string; amount: number }>> {
  return (await getPeriodPayments(schoolId, period)).byMethod;
}

export interface RecentPayment {
  id: string;
  studentName: string;
  amount: number;
  paymentDate: string;
  paymentMethod: string;
}

/** The newest payments of the period, at most `count`. */
export async function getRecentPayments(schoolId: string, count = 20, period: Period = {}): Promise<RecentPayment[]> {
  if (count <= 0) return [];
  const rows: Array<{ id: string; amount: number; payment_date: string; payment_method: string; student: { first_name: string; last_name: string } | null }> = [];
  const pageSize = 1000;
  for (let from = 0; rows.length < count; from += pageSize) {
    const to = from + Math.min(pageSize, count - rows.length) - 1;
    let query = backendClient
      .from('payments')
      .select('id, amount, payment_date, payment_method, student:students!payments_student_id_fkey!inner(first_name, last_name)')
      .eq('school_id', schoolId)
      .is('deleted_at', null)
      .is('voided_at', null);
    query = periodFilter('payment_date', period)(query);
    const { data, error } = await query.order('payment_date', { ascending: false }).order('id', { ascending: false }).range(from, to);
    if (error) throw error;
    const page = (data ?? []) as unknown as typeof rows;
    rows.push(...page);
    if (page.length < to - from + 1) break;
  }
  return rows.slice(0, count).map((row) => ({
    id: row.id,
    studentName: studentName(row.student),
    amount: Number(row.amount),
    paymentDate: row.payment_date,
    paymentMethod: row.payment_method
  }));
}

const activeInstructors = (schoolId: string, columns: string) =>
  fetchAllRows<InstructorRow & Record<string, unknown>>('instructors', schoolId, columns, (q) => q.eq('is_active', true), [
    ['last_name', true]
  ]);

export async function getInstructorStats(schoolId: string): Promise<InstructorActivity[]> {
  const rows = await callReport<{
    id: string;
    name: string;
    role: string;
    categories: string[] | null;
    active_students: number;
    completed_students: number;
    practical_students: number;
    theory_students: number;
  }>('report_instructor_activity', { p_school_id: schoolId });
  return rows.map((row) => ({
    id: row.id,
    name: row.name,
    role: row.role,
    categories: row.categories ?? [],
    activeStudents: Number(row.active_students),
    completedStudents: Number(row.completed_students),
    practicalStudents: Number(row.practical_students),
    theoryStudents: Number(row.theory_students)
  }));
}

export interface InstructorPapers {
  id: string;
  name: string;
  license: ExpiryStatus;
  certificate: ExpiryStatus;
  medical: ExpiryStatus;
  psychological: ExpiryStatus;
  criminalRecord: ExpiryStatus;
}

export async function getInstructorDocumentStatus(schoolId: string): Promise<InstructorPapers[]> {
  const { today } = calendarAnchors();
  const rows = await activeInstructors(schoolId, `id, first_name, last_name, ${expiryColumns.join(', ')}`);
  return rows.map((row) => {
    const status = (column: (typeof expiryColumns)[number]) => expiryStatus(row[column] as string | null, today);
    return {
      id: row.id,
      name: `${row.last_name ?? ''} ${row.first_name ?? ''}`,
      license: status('license_expiry_date'),
      certificate: status('certificate_expiry_date'),
      medical: status('medical_file_expiry_date'),
      psychological: status('psychological_test_expiry_date'),
      criminalRecord: status('criminal_record_expiry_date')
    };
  });
}

export interface InstructorSummary {
  activeInstructors: number;
  assignedStudents: number;
  lessonsThisMonth: number;
  docAlertCount: number;
}

export async function getInstructorSummary(schoolId: string): Promise<InstructorSummary> {
  const [row] = await callReport<{ active_instructors: number; assigned_students: number; lessons_this_month: number; document_alerts: number }>(
    'report_instructor_summary',
    { p_school_id: schoolId, p_today: calendarAnchors().today }
  );
  if (!row) throw new Error('Cifrele raportului nu au putut fi citite.');
  return {
    activeInstructors: Number(row.active_instructors),
    assignedStudents: Number(row.assigned_students),
    lessonsThisMonth: Number(row.lessons_this_month),
    docAlertCount: Number(row.document_alerts)
  };
}
