// The four report pages in Chromium on the large fixture school: from navigation until their
// charts are drawn (the students report: until its table is shown), against the raw reads of
// the same rows by supabase-js in the same browser; and the students report's CSV export.
// Prints medians; asserts nothing.
//   node bench/web/report-pages.mjs WEB_URL   (env: BACKEND_URL, BACKEND_ANON_KEY, FIXTURE_LOGIN,
//                                              FIXTURE_PASSWORD, FIXTURE_SCHOOL_ID, BENCH_RUNS)
import { readFileSync } from 'node:fs';
import { runs, median, ms, measure, navigationUntil, openBenchPage, signInForBench, openRawClientPage } from './benchPage.mjs';

const baseUrl = process.argv[2];
const { BACKEND_URL: backendUrl, BACKEND_ANON_KEY: anonKey, FIXTURE_LOGIN: login, FIXTURE_PASSWORD: password, FIXTURE_SCHOOL_ID: school } = process.env;


/** The reads each report page asks for, written plainly with supabase-js (runs in the page). */
function rawReads({ kind, school }) {
  const client = window.signedInClient();
  const check = ({ data, error }) => {
    if (error) throw new Error(error.message);
    return data ?? [];
  };
  const pages = async (build) => {
    const rows = [];
    for (let from = 0; ; from += 1000) {
      const page = check(await build().order('id').range(from, from + 999));
      rows.push(...page);
      if (page.length < 1000) return rows;
    }
  };
  const live = 'live_student:students!inner(id)';
  const table = (name, columns, options) => client.from(name).select(columns, options).eq('school_id', school).is('deleted_at', null);
  const count = (refine) => refine(table('students', 'id', { count: 'exact', head: true })).then(check);
  const iso = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  const now = new Date();
  const today = iso(now);
  const firstOfMonth = `${today.slice(0, 7)}-01`;
  const firstOfYear = `${today.slice(0, 4)}-01-01`;
  const lastOfMonth = iso(new Date(now.getFullYear(), now.getMonth() + 1, 0));
  const payments = (from, to, columns) =>
    pages(() => {
      let q = table('payments', `${columns}, ${live}`).is('voided_at', null).is('live_student.deleted_at', null);
      if (from) q = q.gte('payment_date', from);
      if (to) q = q.lte('payment_date', to);
      return q;
    });
  const installments = (refine) =>
    pages(() => refine(table('payment_schedule', 'id, amount, paid_amount, due_date, status, invoice:student_invoices!inner(student:students!inner(first_name, last_name))')
      .in('status', ['pending', 'overdue']).is('invoice.deleted_at', null).is('invoice.student.deleted_at', null)));
  const papers = 'id, first_name, last_name, license_expiry_date, certificate_expiry_date, medical_file_expiry_date, psychological_test_expiry_date, criminal_record_expiry_date';
  const instructors = (columns) => pages(() => table('instructors', columns).eq('is_active', true).order('last_name'));

  const reads = {
    overview: () =>
      Promise.all([
        count((q) => q),
        count((q) => q.lt('created_at', new Date(`${firstOfMonth}T00:00:00`).toISOString())),
        count((q) => q.eq('status', 'active')),
        pages(() => table('student_invoices', `id, invoice_date, total_price, payment_schedule(paid_amount, status), ${live}`)
          .is('live_student.deleted_at', null).is('payment_schedule.deleted_at', null)),
        payments(firstOfYear < firstOfMonth ? firstOfYear : firstOfMonth, today, 'id, amount, payment_date'),
        pages(() => table('student_enrollments', `id, enrollment_date, ${live}`).is('live_student.deleted_at', null)
          .gte('enrollment_date', firstOfMonth).lte('enrollment_date', today)),
        payments(firstOfMonth, today, 'id, amount, payment_date'),
        client.rpc('get_school_payment_totals', { p_school_id: school, p_today: today }).then(check),
        pages(() => table('student_enrollments', `id, category_id, category:categories(code, name), ${live}`)
          .is('live_student.deleted_at', null).not('category_id', 'is', null))
      ]),
    financial: () =>
      Promise.all([
        pages(() => table('student_invoices', `id, total_price, enrollment_id, enrollment:student_enrollments(category_id, category:categories(code, name)), ${live}`)
          .is('live_student.deleted_at', null).gte('invoice_date', firstOfMonth).lte('invoice_date', today)),
        payments(firstOfMonth, today, 'id, payment_method, amount'),
        payments(firstOfMonth, today, 'id, amount, payment_date'),
        client.from('payments').select('id, amount, payment_date, payment_method, student:students!payments_student_id_fkey!inner(first_name, last_name)')
          .eq('school_id', school).is('deleted_at', null).is('voided_at', null).is('student.deleted_at', null)
          .gte('payment_date', firstOfMonth).lte('payment_date', today)
          .order('payment_date', { ascending: false }).order('id', { ascending: false }).range(0, 19).then(check),
        installments((q) => q.gte('due_date', today).lte('due_date', iso(new Date(now.getFullYear(), now.getMonth(), now.getDate() + 30)))),
        installments((q) => q.lt('due_date', today))
      ]),
    instructors: () =>
      Promise.all([
        (async () => {
          await table('instructors', 'id', { count: 'exact', head: true }).eq('is_active', true).then(check);
          await pages(() => table('student_enrollments', `id, student_id, instructor_id, professor_id, status, ${live}`).is('live_student.deleted_at', null)
            .in('status', ['active', 'enrolled']).or('instructor_id.not.is.null,professor_id.not.is.null'));
          await table('lessons', `id, ${live}`, { count: 'exact', head: true }).is('live_student.deleted_at', null).gte('lesson_date', firstOfMonth).then(check);
          await instructors(papers);
        })(),
        instructors('id, first_name, last_name, is_instructor, is_professor, categories'),
        pages(() => table('student_enrollments', `id, instructor_id, professor_id, status, ${live}`).is('live_student.deleted_at', null)),
        instructors(papers)
      ]),
    students: async () => {
      await pages(() => table('categories', '*').order('code'));
      const students = await pages(() => table('students',
        'id, first_name, last_name, student_invoices(total_price), lessons!lessons_student_id_fkey(duration_hours, lesson_type), ' +
          'student_enrollments!inner(enrollment_date, status, category_id, category:categories(code, name, theory_hours, practical_hours))')
        .is('student_invoices.deleted_at', null).is('lessons.deleted_at', null).is('student_enrollments.deleted_at', null));
      const ids = students.map((s) => s.id);
      const slices = [];
      for (let i = 0; i < ids.length; i += 200) slices.push(ids.slice(i, i + 200));
      await Promise.all(slices.map((slice) => pages(() => table('payments', 'id, amount, student_id').is('voided_at', null).in('student_id', slice))));
      return students.length;
    }
  };
  const started = performance.now();
  return reads[kind]().then((answer) => ({ time: performance.now() - started, rows: typeof answer === 'number' ? answer : null }));
}

const reportPages = [
  { kind: 'overview', path: '/dashboard/reports', charts: 4 },
  { kind: 'financial', path: '/dashboard/reports/financial', charts: 3 },
  { kind: 'instructors', path: '/dashboard/reports/instructors', charts: 1 },
  { kind: 'students', path: '/dashboard/reports/students', charts: 0 }
];

const { context, page, close } = await openBenchPage(backendUrl);
try {
  await signInForBench(page, baseUrl, login, password);

  async function raw(kind) {
    // A file of the interface's origin that runs none of the interface's code.
    await openRawClientPage(page, baseUrl, backendUrl, anonKey);
    return page.evaluate(rawReads, { kind, school });
  }

  const chartsDrawn = (n) =>
    !document.querySelector('[data-testid="report-loading"]') && document.querySelectorAll('canvas[data-drawn="true"]').length === n &&
    (n > 0 || document.querySelectorAll('tbody tr').length > 0);
  const frameReady = () => [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === 'Serii & Grupe');

  let studentRows = 0;
  const figures = await measure(async () => {
    const timed = { frame: await navigationUntil(page, `${baseUrl}/dashboard/series`, frameReady) };
    for (const { kind, path, charts } of reportPages) {
      const reads = await raw(kind);
      if (reads.rows !== null) studentRows = reads.rows;
      timed[`${kind} raw`] = reads.time;
      timed[`${kind} page`] = await navigationUntil(page, `${baseUrl}${path}`, chartsDrawn, charts);
    }
    // The students report's export: from the click until the browser has the file.
    const started = await page.evaluate(() => performance.now());
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Exportă CSV' }).click()]);
    timed.csv = (await page.evaluate(() => performance.now())) - started;
    const lines = readFileSync(await download.path(), 'utf8').split('\n').length - 1;
    if (lines !== studentRows) console.log(`warning: the export held ${lines} rows, the report ${studentRows}`);
    return timed;
  });

  const frame = median(figures.frame);
  console.log(`large fixture school; ${runs} runs, medians; a dashboard page without data: ${ms(frame)}`);
  console.log('page | to charts drawn (from navigation) | beyond the empty page | raw reads | ratio');
  for (const { kind } of reportPages) {
    const shown = median(figures[`${kind} page`]);
    const rawTime = median(figures[`${kind} raw`]);
    console.log(`${kind} | ${ms(shown)} | ${ms(shown - frame)} | ${ms(rawTime)} | ${((shown - frame) / rawTime).toFixed(2)}x`);
  }
  console.log(`students report CSV export (${studentRows} rows): click to file ${ms(median(figures.csv))}`);
} finally {
  await close();
}
