// The four report pages in Chromium on the large fixture school: from navigation until their
// charts are drawn (the students report: until its table is shown), against the database's
// report procedures that answer the same figures, asked straight from the same browser; and the
// students report's CSV export.
// Prints medians; asserts nothing.
//   node bench/web/report-pages.mjs WEB_URL   (env: BACKEND_URL, BACKEND_ANON_KEY, FIXTURE_LOGIN,
//                                              FIXTURE_PASSWORD, FIXTURE_SCHOOL_ID, BENCH_RUNS)
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { runs, median, ms, measure, navigationUntil, openBenchPage, signInForBench, openRawClientPage } from './benchPage.mjs';

const baseUrl = process.argv[2];
const { BACKEND_URL: backendUrl, BACKEND_ANON_KEY: anonKey, FIXTURE_LOGIN: login, FIXTURE_PASSWORD: password, FIXTURE_SCHOOL_ID: school } = process.env;


/**
 * The figures of each report page read straight from the database's report procedures (and
 * the two plain reads some pages show as they are), each asked once and all side by side, with
 * supabase-js in the page: what the page's figures cost at the gateway, without the page.
 */
function sqlReads({ kind, school }) {
  const client = window.signedInClient();
  const check = ({ data, error }) => {
    if (error) throw new Error(error.message);
    return data ?? [];
  };
  const iso = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  const today = iso(new Date());
  const period = { p_from: `${today.slice(0, 7)}-01`, p_to: today };
  const call = (name, args) => client.rpc(name, { p_school_id: school, ...args }).then(check);
  const reads = {
    overview: () => [
      call('report_overview_figures', { p_today: today, ...period }),
      call('report_monthly_enrollments', { p_today: today, p_months: 6, ...period }),
      call('report_monthly_revenue', { p_today: today, p_months: 12, ...period }),
      call('get_school_payment_totals', { p_today: today }),
      call('report_enrollments_by_category', {})
    ],
    financial: () => [
      call('report_revenue_by_category', period),
      call('report_revenue_by_payment_method', period),
      call('report_monthly_revenue', { p_today: today, p_months: 12, ...period }),
      client.from('payments').select('id, amount, payment_date, payment_method, student:students!payments_student_id_fkey!inner(first_name, last_name)')
        .eq('school_id', school).is('deleted_at', null).is('voided_at', null)
        .gte('payment_date', period.p_from).lte('payment_date', period.p_to)
        .order('payment_date', { ascending: false }).order('id', { ascending: false }).range(0, 19).then(check),
      call('report_upcoming_installments_list', { p_today: today, p_days: 30 }),
      call('report_overdue_installments_list', { p_today: today })
    ],
    instructors: () => [
      call('report_instructor_summary', { p_today: today }),
      call('report_instructor_activity', {}),
      client.from('instructors').select('id, first_name, last_name, license_expiry_date, certificate_expiry_date, medical_file_expiry_date, psychological_test_expiry_date, criminal_record_expiry_date')
        .eq('school_id', school).is('deleted_at', null).eq('is_active', true).order('last_name').order('id').range(0, 999).then(check)
    ],
    students: () => [
      call('report_student_progress_list', { p_from: null, p_to: null, p_status: null, p_category: null, p_search: null }),
      client.from('categories').select('*').eq('school_id', school).is('deleted_at', null).order('code').then(check)
    ]
  };
  const started = performance.now();
  return Promise.all(reads[kind]()).then((answers) => ({
    time: performance.now() - started,
    rows: kind === 'students' ? answers[0].length : null
  }));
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

  async function sql(kind) {
    // A file of the interface's origin that runs none of the interface's code.
    await openRawClientPage(page, baseUrl, backendUrl, anonKey);
    return page.evaluate(sqlReads, { kind, school });
  }

  const chartsDrawn = (n) =>
    !document.querySelector('[data-testid="report-loading"]') && document.querySelectorAll('canvas[data-drawn="true"]').length === n &&
    (n > 0 || document.querySelectorAll('tbody tr').length > 0);
  const frameReady = () => [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === 'Serii & Grupe');

  let studentRows = 0;
  const figures = await measure(async () => {
    const timed = { frame: await navigationUntil(page, `${baseUrl}/dashboard/series`, frameReady), load: loadavg()[0] };
    for (const { kind, path, charts } of reportPages) {
      const reads = await sql(kind);
      if (reads.rows !== null) studentRows = reads.rows;
      timed[`${kind} sql`] = reads.time;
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
  console.log(
    `large fixture school; ${runs} runs, medians; load ${median(figures.load).toFixed(1)} (1-minute load average, median of the runs); ` +
      `a dashboard page without data: ${ms(frame)}`
  );
  console.log('page | to charts drawn (from navigation) | beyond the empty page | its figures from the procedures | page / procedures | beyond the empty page / procedures');
  for (const { kind } of reportPages) {
    const shown = median(figures[`${kind} page`]);
    const sqlTime = median(figures[`${kind} sql`]);
    console.log(
      `${kind} | ${ms(shown)} | ${ms(shown - frame)} | ${ms(sqlTime)} | ${(shown / sqlTime).toFixed(2)}x | ${((shown - frame) / sqlTime).toFixed(2)}x`
    );
  }
  console.log(`students report CSV export (${studentRows} rows): click to file ${ms(median(figures.csv))}`);
} finally {
  await close();
}
