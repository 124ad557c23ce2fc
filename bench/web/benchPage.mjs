// What the Chromium benchmarks share: the run count, the median, a signed-in page of the
// interface, and a page of the interface's origin that holds supabase-js alone for raw reads.
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../web/e2e/browser.mjs';

export const runs = Number(process.env.BENCH_RUNS ?? 5);
export const supabaseUmd = fileURLToPath(new URL('../../web/node_modules/@supabase/supabase-js/dist/umd/supabase.js', import.meta.url));
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const ms = (value) => `${Math.round(value)} ms`;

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

/** A file of the interface's origin that runs none of the interface's code, with supabase-js loaded. */
export async function openRawClientPage(page, baseUrl) {
  await page.goto(`${baseUrl}/favicon.png`);
  await page.addScriptTag({ path: supabaseUmd });
}
