// The invoice list in Chromium on the large fixture school, from navigation until its tabs count
// every invoice and the first rows are drawn (the list's head), and until the whole list is in
// (what search, filters, other tabs and sorts work on), against the raw reads of the same rows by
// supabase-js in the same browser (the database's invoice list in one answer beside its month
// figures and the status refresh, as the page sends them). Prints medians; asserts nothing.
//   node bench/web/invoices.mjs WEB_URL   (env: BACKEND_URL, BACKEND_ANON_KEY, FIXTURE_LOGIN,
//                                          FIXTURE_PASSWORD, FIXTURE_SCHOOL_ID, BENCH_RUNS)
import { runs, median, ms, measure, navigationUntil, openBenchPage, signInForBench, openRawClientPage } from './benchPage.mjs';

const baseUrl = process.argv[2];
const { BACKEND_URL: backendUrl, BACKEND_ANON_KEY: anonKey, FIXTURE_LOGIN: login, FIXTURE_PASSWORD: password, FIXTURE_SCHOOL_ID: school } = process.env;

const { context, page, close } = await openBenchPage(backendUrl);
try {
  await signInForBench(page, baseUrl, login, password);

  async function rawReads() {
    await openRawClientPage(page, baseUrl, backendUrl, anonKey);
    return page.evaluate(
      async ({ school }) => {
        const client = window.signedInClient();
        const today = new Date();
        const day = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
        const answered = async (call) => {
          const { data, error } = await call;
          if (error) throw new Error(error.message);
          return data;
        };
        const started = performance.now();
        const [invoices] = await Promise.all([
          answered(client.rpc('invoice_list_rows', { p_school_id: school, p_today: day })),
          answered(client.rpc('refresh_payment_schedule_statuses', { p_school_id: school })),
          answered(client.rpc('invoice_month_figures', { p_school_id: school, p_today: day }))
        ]);
        return { time: performance.now() - started, rows: invoices.length };
      },
      { school }
    );
  }

  const listReady = (whole) =>
    !!document.querySelector('[data-testid="invoice-row"]') &&
    [...document.querySelectorAll('[role="tab"]')].some((tab) => /^Toate \(\d+\)$/.test(tab.textContent.trim())) &&
    (!whole || !!document.querySelector('[aria-busy="false"]'));
  const frameReady = () => [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === 'Serii & Grupe');

  let invoices = 0;
  const figures = await measure(async () => {
    const raw = await rawReads();
    invoices = raw.rows;
    return {
      raw: raw.time,
      list: await navigationUntil(page, `${baseUrl}/dashboard/payments`, listReady, false),
      whole: await navigationUntil(page, `${baseUrl}/dashboard/payments`, listReady, true),
      frame: await navigationUntil(page, `${baseUrl}/dashboard/series`, frameReady)
    };
  });
  const [raw, list, whole, frame] = [median(figures.raw), median(figures.list), median(figures.whole), median(figures.frame)];
  console.log(`large fixture: ${invoices} invoices; ${runs} runs, medians`);
  console.log(`raw reads of the list (the invoice list, its month figures and the status refresh side by side): ${ms(raw)}`);
  console.log(`invoice list interactive from navigation: ${ms(list)} = ${(list / raw).toFixed(2)}x the raw reads`);
  console.log(`  beyond a dashboard page without data (${ms(frame)}): ${ms(list - frame)} = ${((list - frame) / raw).toFixed(2)}x`);
  console.log(`the whole list in (search, filters, other tabs): ${ms(whole)} = ${(whole / raw).toFixed(2)}x the raw reads`);
} finally {
  await close();
}
