// What the Chromium benchmarks share: the run count, the measuring loop and its statistics, a
// signed-in page of the interface, the time from navigation until the page is ready, per-key
// typing times, and a page of the interface's origin that holds supabase-js alone for raw reads.
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../web/e2e/browser.mjs';

export const runs = Number(process.env.BENCH_RUNS ?? 5);
export const supabaseUmd = fileURLToPath(new URL('../../web/node_modules/@supabase/supabase-js/dist/umd/supabase.js', import.meta.url));
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const p95 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)];
export const ms = (value) => `${Math.round(value)} ms`;
/** Per-key times as the typing figures print them. */
export const keySpread = (keys) =>
  `median ${ms(median(keys))}, p95 ${ms(p95(keys))}, max ${ms(Math.max(...keys))} over ${keys.length} keys`;

/**
 * Runs `step(run)` for each of the runs, one after the other. Each run answers its figures by
 * name, a number or a list of numbers; answers every name's figures over all the runs, in order.
 */
export async function measure(step) {
  const figures = {};
  for (let run = 0; run < runs; run += 1) {
    for (const [name, value] of Object.entries(await step(run))) (figures[name] ??= []).push(...[value].flat());
  }
  return figures;
}

/** Chromium with one page, trusting the local backend's certificate. */
export async function openBenchPage(backendUrl) {
  const { context, close } = await launchBrowser({ backendUrl });
  const page = context.pages()[0] ?? (await context.newPage());
  return { context, page, close };
}

/** Signs in through the form and waits for the dashboard. */
export async function signInForBench(page, baseUrl, login, password) {
  await page.goto(`${baseUrl}/login`);
  await page.getByPlaceholder('Adresa de email').fill(login);
  await page.getByPlaceholder('Parolă').fill(password);
  await page.getByPlaceholder('Parolă').press('Enter');
  await page.waitForURL(`${baseUrl}/dashboard`);
}

/**
 * From the start of a fresh navigation to `url` until `ready(arg)` holds in the page (checked
 * every frame); answers the page's clock at that frame, which counts from the navigation.
 */
export async function navigationUntil(page, url, ready, arg) {
  await page.goto('about:blank');
  await page.goto(url, { waitUntil: 'commit' });
  return page.evaluate(
    ({ source, arg }) =>
      new Promise((resolve) => {
        const test = new Function('arg', `return (${source})(arg);`);
        const check = () => (test(arg) ? resolve(performance.now()) : requestAnimationFrame(check));
        check();
      }),
    { source: ready.toString(), arg }
  );
}

/** From now on, per key pressed in the page: from the press until the next frame after what it changed has been drawn. */
export function recordKeyTimes(page) {
  return page.evaluate(() => {
    window.__keyTimes = [];
    document.addEventListener(
      'keydown',
      (event) => {
        const pressed = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => window.__keyTimes.push(performance.now() - pressed), 0));
      },
      true
    );
  });
}

/** The times recordKeyTimes has kept. */
export const keyTimes = (page) => page.evaluate(() => window.__keyTimes);

/**
 * A file of the interface's origin that runs none of the interface's code, with supabase-js
 * loaded and `window.signedInClient()` making a client that sends the session the interface
 * stored when it signed in (and keeps or refreshes none of its own).
 */
export async function openRawClientPage(page, baseUrl, backendUrl, anonKey) {
  await page.goto(`${baseUrl}/favicon.png`);
  await page.addScriptTag({ path: supabaseUmd });
  await page.evaluate(
    ({ backendUrl, anonKey }) => {
      window.signedInClient = () => {
        const session = JSON.parse(localStorage.getItem('sarvelin-auth'));
        return window.supabase.createClient(backendUrl, anonKey, {
          auth: { persistSession: false, autoRefreshToken: false },
          global: { headers: { Authorization: `Bearer ${session.access_token}` } }
        });
      };
    },
    { backendUrl, anonKey }
  );
}
