// The students list and the home page in Chromium on the large fixture school, against the raw
// reads of the same rows by supabase-js in the same browser. Prints medians; asserts nothing.
//   node bench/web/screens.mjs WEB_URL     (env: BACKEND_URL, BACKEND_ANON_KEY, FIXTURE_LOGIN,
//                                           FIXTURE_PASSWORD, FIXTURE_SCHOOL_ID, BENCH_RUNS)
import {
  runs,
  median,
  ms,
  keySpread,
  measure,
  navigationUntil,
  recordKeyTimes,
  keyTimes,
  openBenchPage,
  signInForBench,
  openRawClientPage
} from './benchPage.mjs';

const baseUrl = process.argv[2];
const { BACKEND_URL: backendUrl, BACKEND_ANON_KEY: anonKey, FIXTURE_LOGIN: login, FIXTURE_PASSWORD: password, FIXTURE_SCHOOL_ID: school } = process.env;


const { context, page, close } = await openBenchPage(backendUrl);
try {
  await signInForBench(page, baseUrl, login, password);

  /** The raw reads, by supabase-js alone in this page with the signed-in session. */
  async function rawReads(kind) {
    // A file of the interface's origin that runs none of the interface's code.
    await openRawClientPage(page, baseUrl, backendUrl, anonKey);
    return page.evaluate(
      async ({ kind, school }) => {
        const client = window.signedInClient();
        const check = ({ data, error }) => {
          if (error) throw new Error(error.message);
          return data ?? [];
        };
        const started = performance.now();
        if (kind === 'students') {
          let count = 0;
          for (let from = 0; ; from += 1000) {
            const rows = check(
              await client
                .from('students')
                .select('*, student_enrollments(category:categories(id, code))')
                .eq('school_id', school)
                .is('deleted_at', null)
                .is('student_enrollments.deleted_at', null)
                .order('created_at', { ascending: false })
                .order('id')
                .range(from, from + 999)
            );
            count += rows.length;
            if (rows.length < 1000) break;
          }
          return { time: performance.now() - started, rows: count };
        }
        if (kind === 'alerts') {
          let count = 0;
          let after = null;
          for (;;) {
            let query = client
              .from('payment_schedule')
              .select('id, installment_number, amount, paid_amount, due_date, status, student_invoices!inner(student_id)')
              .eq('school_id', school)
              .is('deleted_at', null)
              .in('status', ['pending', 'overdue'])
              .is('student_invoices.deleted_at', null);
            if (after) query = query.gt('id', after);
            const rows = check(await query.order('id').limit(1000));
            count += rows.length;
            if (rows.length < 1000) break;
            after = rows[rows.length - 1].id;
          }
          return { time: performance.now() - started, rows: count };
        }
        // The home page: refresh of the stored statuses, then two counts, five students and the totals.
        const today = new Date();
        const iso = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
        check(await client.rpc('refresh_payment_schedule_statuses', { p_school_id: school }));
        const students = () => client.from('students').select('id', { count: 'exact', head: true }).eq('school_id', school).is('deleted_at', null);
        await Promise.all([
          students().then(check),
          students().eq('status', 'active').then(check),
          client.from('students').select('id, first_name, last_name, enrollment_date, status').eq('school_id', school).is('deleted_at', null)
            .order('created_at', { ascending: false }).order('id').limit(5).then(check),
          client.rpc('get_school_payment_totals', { p_school_id: school, p_today: iso }).then(check)
        ]);
        return { time: performance.now() - started, rows: 5 };
      },
      { kind, school }
    );
  }

  const listReady = () => {
    const input = document.querySelector('#students-search');
    const footer = document.querySelector('[data-testid="students-footer"]');
    return !!(input && !input.disabled && footer && document.querySelector('tbody tr'));
  };
  const badgesReady = () => !!(document.querySelector('[data-testid="students-footer"]') && document.querySelector('[data-testid="payment-badge"]'));
  const homeReady = () => !!document.querySelector('[data-testid="stat-total-students"]');
  const frameReady = () => [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === 'Serii & Grupe');

  /** Per key: from the key press until the next frame after what it changed has been drawn. */
  async function typeAndTime(field) {
    await recordKeyTimes(page);
    await field.click();
    for (const text of ['popescu', 'ana maria', 'a', '07']) {
      await field.pressSequentially(text, { delay: 60 });
      for (let i = 0; i < text.length; i += 1) await field.press('Backspace', { delay: 60 });
    }
    await page.waitForTimeout(200);
    return keyTimes(page);
  }

  let rowCounts = {};
  const figures = await measure(async () => {
    const students = await rawReads('students');
    const alerts = await rawReads('alerts');
    const home = await rawReads('home');
    rowCounts = { students: students.rows, alerts: alerts.rows };
    const timed = { raw: students.time, rawAlerts: alerts.time, rawHome: home.time };
    timed.list = await navigationUntil(page, `${baseUrl}/dashboard/students`, listReady);
    timed.badges = await navigationUntil(page, `${baseUrl}/dashboard/students`, badgesReady);
    timed.home = await navigationUntil(page, `${baseUrl}/dashboard`, homeReady);

    timed.frame = await navigationUntil(page, `${baseUrl}/dashboard/series`, frameReady);

    // Typing into the search, and into a field that nothing listens to (what the machine allows).
    await navigationUntil(page, `${baseUrl}/dashboard/students`, listReady);
    timed.keystroke = await typeAndTime(page.locator('#students-search'));
    await navigationUntil(page, `${baseUrl}/dashboard/series`, frameReady);
    await page.evaluate(() => {
      const field = document.createElement('input');
      field.id = 'bench-plain-field';
      document.querySelector('h1').after(field);
    });
    timed.plainKeystroke = await typeAndTime(page.locator('#bench-plain-field'));
    return timed;
  });

  const raw = median(figures.raw);
  const rawHome = median(figures.rawHome);
  console.log(`large fixture: ${rowCounts.students} students, ${rowCounts.alerts} open instalments; ${runs} runs, medians`);
  console.log(`raw read of the students (supabase-js, pages of 1000): ${ms(raw)}; of the open instalments: ${ms(median(figures.rawAlerts))}`);
  console.log(`students list interactive from navigation: ${ms(median(figures.list))} = ${(median(figures.list) / raw).toFixed(2)}x the raw read`);
  console.log(`students list with its payment badges: ${ms(median(figures.badges))}`);
  console.log(`search, per keystroke to the next frame: ${keySpread(figures.keystroke)}`);
  console.log(`  the same typing into a field nothing listens to (the machine's floor): ${keySpread(figures.plainKeystroke)}`);
  const frame = median(figures.frame);
  const home = median(figures.home);
  console.log(`home page figures from navigation: ${ms(home)}; a dashboard page without data: ${ms(frame)}`);
  console.log(`  home page beyond the empty page: ${ms(home - frame)} = ${((home - frame) / rawHome).toFixed(2)}x its raw reads (${ms(rawHome)})`);
  console.log(`  students list beyond the empty page: ${ms(median(figures.list) - frame)} = ${((median(figures.list) - frame) / raw).toFixed(2)}x the raw read`);
} finally {
  await close();
}
