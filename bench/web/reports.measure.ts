// Reports data functions against the raw reads of the same rows (supabase-js alone, paged the
// plain way), on the large fixture school. Prints medians and ratios; asserts nothing.
import { it } from 'vitest';
import { backendClient } from '$lib/session/backendClient';
import * as reports from '$lib/services/reports';
import { paymentStatusStore } from '$lib/services/paymentAlerts';
import { toISODate } from '$lib/helpers/dates';

const runs = Number(process.env.BENCH_RUNS ?? 7);
const login = process.env.FIXTURE_LOGIN ?? '';
const password = process.env.FIXTURE_PASSWORD ?? '';
const school = process.env.FIXTURE_SCHOOL_ID ?? '';

type Answer = { data: unknown[] | null; error: unknown };
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Build = () => any;

/** Every row of a query, 1000 at a time, ordered by id. */
async function pages(build: Build): Promise<unknown[]> {
  const rows: unknown[] = [];
  for (let from = 0; ; from += 1000) {
    const { data, error } = (await build().order('id').range(from, from + 999)) as Answer;
    if (error) throw error;
    rows.push(...(data ?? []));
    if ((data ?? []).length < 1000) return rows;
  }
}
const table = (name: string, columns: string, options?: { count: 'exact'; head: true }) =>
  backendClient.from(name).select(columns, options).eq('school_id', school).is('deleted_at', null);
const count = async (build: Build) => {
  const { error } = await build();
  if (error) throw error;
};
const live = 'live_student:students!inner(id)';

const now = new Date();
const today = toISODate(now);
const firstOfMonth = `${today.slice(0, 7)}-01`;
const firstOfYear = `${today.slice(0, 4)}-01-01`;
const period = { from: firstOfMonth, to: today };
const monthsBack = (n: number) => toISODate(new Date(now.getFullYear(), now.getMonth() - n + 1, 1));
const lastOfMonth = toISODate(new Date(now.getFullYear(), now.getMonth() + 1, 0));
const in30 = toISODate(new Date(now.getFullYear(), now.getMonth(), now.getDate() + 30));
const lowest = firstOfYear < firstOfMonth ? firstOfYear : firstOfMonth;

const payments = (from: string | null, to: string | null, columns: string) =>
  pages(() => {
    let q = table('payments', `${columns}, ${live}`).is('voided_at', null).is('live_student.deleted_at', null);
    if (from) q = q.gte('payment_date', from);
    if (to) q = q.lte('payment_date', to);
    return q;
  });
const installmentColumns =
  'id, amount, paid_amount, due_date, status, invoice:student_invoices!inner(student:students!inner(first_name, last_name))';
// eslint-disable-next-line @typescript-eslint/no-explicit-any
const installments = (refine: (q: any) => any) =>
  pages(() => refine(table('payment_schedule', installmentColumns).in('status', ['pending', 'overdue']).is('invoice.deleted_at', null).is('invoice.student.deleted_at', null)));
const instructors = (columns: string) =>
  pages(() => table('instructors', columns).eq('is_active', true).order('last_name'));

/** The dashboard statistics' reads: three counts, every invoice, the payments of a range. */
const rawDashboard = (paymentsFrom: string | null, paymentsTo: string | null) =>
  Promise.all([
    count(() => table('students', 'id', { count: 'exact', head: true })),
    count(() => table('students', 'id', { count: 'exact', head: true }).lt('created_at', new Date(`${firstOfMonth}T00:00:00`).toISOString())),
    count(() => table('students', 'id', { count: 'exact', head: true }).eq('status', 'active')),
    pages(() => table('student_invoices', `id, invoice_date, total_price, payment_schedule(paid_amount, status), ${live}`)
      .is('live_student.deleted_at', null).is('payment_schedule.deleted_at', null)),
    payments(paymentsFrom, paymentsTo, 'id, amount, payment_date')
  ]);

const cases: Array<[string, () => Promise<unknown>, () => Promise<unknown>]> = [
  ['getDashboardStats (this month)', () => reports.getDashboardStats(school, period), () => rawDashboard(lowest, today)],
  ['getDashboardStats (all time)', () => reports.getDashboardStats(school, {}), () => rawDashboard(null, null)],
  [
    'getMonthlyEnrollments (6 months)',
    () => reports.getMonthlyEnrollments(school, 6),
    () => pages(() => table('student_enrollments', `id, enrollment_date, ${live}`).is('live_student.deleted_at', null)
      .gte('enrollment_date', monthsBack(6)).lte('enrollment_date', lastOfMonth))
  ],
  [
    'getMonthlyRevenue (12 months)',
    () => reports.getMonthlyRevenue(school, 12),
    () => payments(monthsBack(12), lastOfMonth, 'id, amount, payment_date')
  ],
  [
    'getSchoolPaymentTotals',
    () => reports.getSchoolPaymentTotals(school),
    () => backendClient.rpc('get_school_payment_totals', { p_school_id: school, p_today: today })
  ],
  [
    'getEnrollmentsByCategory',
    () => reports.getEnrollmentsByCategory(school),
    () => pages(() => table('student_enrollments', `id, category_id, category:categories(code, name), ${live}`)
      .is('live_student.deleted_at', null).not('category_id', 'is', null))
  ],
  [
    'getStudentProgressReport (no filter)',
    () => reports.getStudentProgressReport(school, {}),
    async () => {
      const students = (await pages(() => table('students',
        'id, first_name, last_name, student_invoices(total_price), lessons!lessons_student_id_fkey(duration_hours, lesson_type), ' +
          'student_enrollments!inner(enrollment_date, status, category_id, category:categories(code, name, theory_hours, practical_hours))')
        .is('student_invoices.deleted_at', null).is('lessons.deleted_at', null).is('student_enrollments.deleted_at', null))) as Array<{ id: string }>;
      const ids = students.map((s) => s.id);
      const slices = [];
      for (let i = 0; i < ids.length; i += 200) slices.push(ids.slice(i, i + 200));
      await Promise.all(slices.map((slice) => pages(() => table('payments', 'id, amount, student_id').is('voided_at', null).in('student_id', slice))));
    }
  ],
  [
    'getUpcomingInstallments (30 days)',
    () => reports.getUpcomingInstallments(school, 30),
    () => installments((q) => q.gte('due_date', today).lte('due_date', in30))
  ],
  ['getOverdueInstallments', () => reports.getOverdueInstallments(school), () => installments((q) => q.lt('due_date', today))],
  [
    'getRevenueByCategory (this month)',
    () => reports.getRevenueByCategory(school, period),
    () => pages(() => table('student_invoices', `id, total_price, enrollment_id, enrollment:student_enrollments(category_id, category:categories(code, name)), ${live}`)
      .is('live_student.deleted_at', null).gte('invoice_date', period.from).lte('invoice_date', period.to))
  ],
  [
    'getRevenueByCategory (all time)',
    () => reports.getRevenueByCategory(school, {}),
    () => pages(() => table('student_invoices', `id, total_price, enrollment_id, enrollment:student_enrollments(category_id, category:categories(code, name)), ${live}`)
      .is('live_student.deleted_at', null))
  ],
  [
    'getRevenueByPaymentMethod (all time)',
    () => reports.getRevenueByPaymentMethod(school, {}),
    () => payments(null, null, 'id, payment_method, amount')
  ],
  [
    'getRecentPayments (20, all time)',
    () => reports.getRecentPayments(school, 20, {}),
    () => backendClient.from('payments')
      .select('id, amount, payment_date, payment_method, student:students!payments_student_id_fkey!inner(first_name, last_name)')
      .eq('school_id', school).is('deleted_at', null).is('voided_at', null).is('student.deleted_at', null)
      .order('payment_date', { ascending: false }).order('id', { ascending: false }).range(0, 19)
  ],
  [
    'getInstructorStats',
    () => reports.getInstructorStats(school),
    () => Promise.all([
      instructors('id, first_name, last_name, is_instructor, is_professor, categories'),
      pages(() => table('student_enrollments', `id, instructor_id, professor_id, status, ${live}`).is('live_student.deleted_at', null))
    ])
  ],
  [
    'getInstructorDocumentStatus',
    () => reports.getInstructorDocumentStatus(school),
    () => instructors('id, first_name, last_name, license_expiry_date, certificate_expiry_date, medical_file_expiry_date, psychological_test_expiry_date, criminal_record_expiry_date')
  ],
  [
    'getInstructorSummary',
    () => reports.getInstructorSummary(school),
    async () => {
      await count(() => table('instructors', 'id', { count: 'exact', head: true }).eq('is_active', true));
      await pages(() => table('student_enrollments', `id, student_id, instructor_id, professor_id, status, ${live}`).is('live_student.deleted_at', null)
        .in('status', ['active', 'enrolled']).or('instructor_id.not.is.null,professor_id.not.is.null'));
      await count(() => table('lessons', `id, ${live}`, { count: 'exact', head: true }).is('live_student.deleted_at', null).gte('lesson_date', firstOfMonth));
      await instructors('id, first_name, last_name, license_expiry_date, certificate_expiry_date, medical_file_expiry_date, psychological_test_expiry_date, criminal_record_expiry_date');
    }
  ],
  [
    'payment alerts (paymentStatusStore.fetch)',
    () => paymentStatusStore.fetch(school, true),
    () => pages(() => table('payment_schedule', 'id, installment_number, amount, paid_amount, due_date, status, student_invoices!inner(student_id)')
      .in('status', ['pending', 'overdue']).is('student_invoices.deleted_at', null))
  ]
];

async function median(fn: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    const answer = (await fn()) as { error?: unknown } | undefined;
    if (answer && typeof answer === 'object' && 'error' in answer && answer.error) throw answer.error;
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

it('reports data functions against their raw reads', async () => {
  const { error } = await backendClient.auth.signInWithPassword({ email: login, password });
  if (error) throw error;
  const lines = ['function | ours (median ms) | raw reads (median ms) | ratio', '---|---|---|---'];
  for (const [name, ours, raw] of cases) {
    await ours(); // warm both paths once
    await raw();
    const rawTime = await median(raw);
    const ourTime = await median(ours);
    lines.push(`${name} | ${ourTime.toFixed(0)} | ${rawTime.toFixed(0)} | ${(ourTime / rawTime).toFixed(2)}`);
    console.log(lines.at(-1));
  }
  console.log(`\n${runs} runs each, median; school ${school}\n\n${lines.join('\n')}`);
});
