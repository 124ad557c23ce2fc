// The new-student form on the large fixture school in Chromium: typing a CNP (per keystroke, to
// the next frame; the 13th digit validates it and fills birth date, sex and county), and the save
// with every write (the duplicate-CNP count, the student, its first enrolment, the invoice with
// its instalments) against the time its own backend calls were under way, each as the browser
// timed it (calls made side by side count once).
// Prints medians; asserts nothing.
//   node bench/web/student-form.mjs WEB_URL   (env: BACKEND_URL, FIXTURE_LOGIN, FIXTURE_PASSWORD, BENCH_RUNS)
import { runs, median, ms, keySpread, measure, recordKeyTimes, keyTimes, openBenchPage, signInForBench } from './benchPage.mjs';

const baseUrl = process.argv[2];
const { BACKEND_URL: backendUrl, FIXTURE_LOGIN: login, FIXTURE_PASSWORD: password } = process.env;
const backendOrigin = new URL(backendUrl).origin;

const WEIGHTS = [2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9];
const serialBase = Date.now() % 900;
/** A valid CNP of a woman born on 14 July 1999 in Cluj; the run number makes it new. */
function cnp(run) {
  const first12 = `299071412${100 + ((serialBase + run) % 900)}`;
  const sum = [...first12].reduce((acc, digit, i) => acc + Number(digit) * WEIGHTS[i], 0);
  return first12 + (sum % 11 === 10 ? 1 : sum % 11);
}

const { context, page, close } = await openBenchPage(backendUrl);

/** A fresh form, once its start-up reads (next number over every student, default service...) are over. */
async function openForm() {
  await page.goto(`${baseUrl}/dashboard/students/new`);
  await page.getByRole('heading', { name: 'Adaugă Cursant Nou' }).waitFor();
  await page.waitForLoadState('networkidle');
}

/** Per key: from the key press until the next frame after what it changed has been drawn. */
async function typeCnp(code) {
  await recordKeyTimes(page);
  const field = page.getByLabel(/^CNP\s\*/);
  await field.click();
  await field.pressSequentially(code, { delay: 60 });
  await page.getByText('✓ Feminin, născut(ă) la 14.07.1999').waitFor();
  await page.waitForTimeout(100);
  return keyTimes(page);
}

/** From the click on "Adaugă Cursant" until the success banner, and the backend calls made meanwhile. */
async function save() {
  await page.evaluate(() => {
    performance.clearResourceTimings();
    performance.setResourceTimingBufferSize(1000);
    window.__saved = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if ([...document.querySelectorAll('[role="status"]')].some((node) => node.textContent.includes('Cursant adăugat cu succes!'))) {
          observer.disconnect();
          resolve(performance.now());
        }
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
    const button = [...document.querySelectorAll('button[type="submit"]')].find((b) => b.textContent.includes('Adaugă Cursant'));
    window.__saveStart = performance.now();
    button.click();
  });
  const refused = page.getByRole('alert').filter({ hasText: 'Eroare la salvare' });
  await page.getByText('Cursant adăugat cu succes!').or(refused).waitFor();
  if ((await refused.count()) > 0) throw new Error(`The save was refused: ${await refused.innerText()}`);
  return page.evaluate(async (origin) => {
    const done = await window.__saved;
    const start = window.__saveStart;
    const calls = performance
      .getEntriesByType('resource')
      .filter((entry) => entry.name.startsWith(origin) && entry.startTime >= start && entry.responseEnd <= done)
      .map((entry) => ({ path: new URL(entry.name).pathname, start: entry.startTime, end: entry.responseEnd, time: entry.responseEnd - entry.startTime }));
    return { time: done - start, calls };
  }, backendOrigin);
}

/** The time during which at least one of the calls was under way. */
function timeUnderWay(calls) {
  let total = 0;
  let reached = -Infinity;
  for (const { start, end } of [...calls].sort((a, b) => a.start - b.start)) {
    if (end <= reached) continue;
    total += end - Math.max(start, reached);
    reached = end;
  }
  return total;
}

try {
  await signInForBench(page, baseUrl, login, password);

  let calls = [];
  const { keys, lastKeys, saves, callSums } = await measure(async (run) => {
    await openForm();
    await page.getByLabel(/^Prenume\s\*/).fill('Ana');
    await page.getByLabel(/^Nume\s\*/).fill('Banc-Salvare');
    const times = await typeCnp(cnp(run));
    const saved = await save();
    calls = saved.calls;
    return { keys: times.slice(0, -1), lastKeys: times.at(-1), saves: saved.time, callSums: timeUnderWay(saved.calls) };
  });

  console.log(`large fixture school, new-student form; ${runs} runs, medians`);
  console.log(`CNP typing, per keystroke to the next frame: digits 1-12 ${keySpread(keys)}`);
  console.log(`  the 13th digit (validates, fills birth date, sex and county): median ${ms(median(lastKeys))}, max ${ms(Math.max(...lastKeys))}`);
  const saveTime = median(saves);
  const callTime = median(callSums);
  console.log(`save (student, enrolment, invoice with instalments) to the success banner: median ${ms(saveTime)}`);
  console.log(`  its ${calls.length} backend calls under way: median ${ms(callTime)}; ratio ${(saveTime / callTime).toFixed(2)}x`);
  console.log(`  calls of the last save: ${calls.map((call) => `${call.path.replace(/^\/(rest|auth)\/v1\//, '')} ${Math.round(call.time)}`).join(', ')}`);
} finally {
  await close();
}
