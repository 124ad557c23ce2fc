// A fresh browser page against the local backend, signing in through the sign-in form, following
// links inside the application, and reading a PDF the interface opens in a tab of its own.
// Every browser opened here is watched: when a test fails, what its browsers saw (each page's
// address and text, the last requests with their status, the console and the page's errors) is
// printed after it, so a failure explains itself without running it again.
import { afterEach } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { backendUrl, baseUrl } from './backend.mjs';

const KEPT_REQUESTS = 30;
const KEPT_CONSOLE_LINES = 40;
const PAGE_TEXT_LIMIT = 6000;

/** The browsers opened since the last test ended, and those still open (opened by a hook). */
const watched = new Set();

/** Query values that carry a secret never reach the test's output. */
function withoutSecrets(url) {
  return url.replace(/([?&#](?:token|access_token|refresh_token|apikey|code)=)[^&#]*/gi, '$1…');
}

const shortUrl = (url) => {
  const clean = withoutSecrets(url);
  return clean.length > 200 ? `${clean.slice(0, 200)}…` : clean;
};

function keepLast(list, item, limit) {
  list.push(item);
  if (list.length > limit) list.splice(0, list.length - limit);
}

/** Records what the pages of `context` do, for the report of a failed test. */
function watch(context) {
  const seen = { requests: [], console: [], pages: [], closed: false, lastSeen: null };
  const follow = (page) => {
    seen.pages.push(page);
    page.on('console', (message) => keepLast(seen.console, `console.${message.type()}: ${message.text()}`, KEPT_CONSOLE_LINES));
    page.on('pageerror', (error) => keepLast(seen.console, `page error: ${error.message}`, KEPT_CONSOLE_LINES));
  };
  for (const page of context.pages()) follow(page);
  context.on('page', follow);
  // Scripts, styles, pictures and fonts of the build are named only when they fail.
  const quiet = (request) => ['script', 'stylesheet', 'image', 'font', 'media'].includes(request.resourceType());
  const requests = new Map();
  const entryOf = (request) => {
    let entry = requests.get(request);
    if (!entry) {
      entry = { line: `${request.method()} ${shortUrl(request.url())}`, status: 'no answer yet' };
      requests.set(request, entry);
      keepLast(seen.requests, entry, KEPT_REQUESTS);
    }
    return entry;
  };
  context.on('request', (request) => {
    if (!/^(data|blob):/.test(request.url()) && !quiet(request)) entryOf(request);
  });
  context.on('response', (response) => {
    const request = response.request();
    if (requests.has(request) || response.status() >= 400) entryOf(request).status = String(response.status());
    requests.delete(request);
  });
  context.on('requestfailed', (request) => {
    if (/^(data|blob):/.test(request.url())) return;
    entryOf(request).status = `failed: ${request.failure()?.errorText ?? 'unknown'}`;
    requests.delete(request);
  });
  watched.add(seen);
  return seen;
}

/**
 * What the browser shows now: each open page's address and text (as far as the page answers
 * within a few seconds), the last requests and the console.
 */
async function snapshot(seen) {
  const requests = seen.requests.map((entry) => `${entry.line} -> ${entry.status}`);
  const console = [...seen.console];
  const shots = [];
  for (const page of seen.pages) {
    if (page.isClosed()) continue;
    const text = await Promise.race([
      page.evaluate(() => document.body?.innerText ?? '').catch((error) => `(the text could not be read: ${error.message})`),
      new Promise((resolve) => setTimeout(resolve, 3000, '(the page did not answer)'))
    ]);
    const trimmed = text.length > PAGE_TEXT_LIMIT ? `${text.slice(0, PAGE_TEXT_LIMIT)}\n…` : text;
    shots.push({ url: shortUrl(page.url()), text: trimmed });
  }
  return { pages: shots, requests, console };
}

function report(name, { pages, requests, console }) {
  const indent = (text) => text.replace(/^/gm, '    ');
  const lines = [`--- what the browser saw when "${name}" failed ---`];
  for (const page of pages) lines.push(`page ${page.url}:`, indent(page.text.trim() || '(no text)'));
  if (pages.length === 0) lines.push('(no page was open)');
  lines.push('last requests:', ...requests.map((line) => `    ${line}`));
  if (requests.length === 0) lines.push('    (none)');
  lines.push('console and page errors:', ...console.map((line) => indent(line)));
  if (console.length === 0) lines.push('    (none)');
  process.stderr.write(`${lines.join('\n')}\n`);
}

afterEach(async (t) => {
  const failed = !t.passed;
  for (const seen of watched) {
    if (failed) report(t.fullName ?? t.name, seen.closed ? seen.lastSeen : await snapshot(seen));
    if (seen.closed) watched.delete(seen);
  }
});

/**
 * Chromium with a fresh profile, watched for the report of a failed test; its `close` keeps a
 * last picture of the pages first. `backendUrl: null` opens pages that need no backend.
 */
export async function openBrowser({ backend = backendUrl } = {}) {
  const browser = await launchBrowser({ backendUrl: backend ?? undefined });
  const seen = watch(browser.context);
  const close = async () => {
    if (seen.closed) return;
    seen.lastSeen = await snapshot(seen);
    seen.closed = true;
    await browser.close();
  };
  return { ...browser, close };
}

/** A page in a fresh Chromium profile; `errors` collects the page's uncaught errors. */
export async function openPage(options) {
  const browser = await openBrowser(options);
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return { ...browser, page, errors };
}

export async function signIn(page, email, password) {
  await page.goto(`${baseUrl}/login`);
  await page.getByPlaceholder('Adresa de email').fill(email);
  await page.getByPlaceholder('Parolă').fill(password);
  await page.getByPlaceholder('Parolă').press('Enter');
  await page.waitForURL(`${baseUrl}/dashboard`);
  await page.getByRole('navigation', { name: 'Meniu principal' }).getByRole('link', { name: 'Cursanți' }).waitFor();
}

/** Follows a link inside the application, so that what the page keeps in memory stays. */
export async function navigateInApp(page, href) {
  await page.evaluate((target) => {
    const link = document.createElement('a');
    link.href = target;
    document.body.append(link);
    link.click();
    link.remove();
  }, href);
  await page.waitForURL(`${baseUrl}${href}`);
}

/**
 * Clicks `button`, which opens a new tab of `context` at once and shows a PDF in it once made,
 * and returns the PDF's bytes as the tab fetched them; the tab is closed.
 */
export async function pdfOpenedBy(context, button) {
  const [popup] = await Promise.all([context.waitForEvent('page', { timeout: 60000 }), button.click()]);
  await popup.waitForURL(/^blob:/, { timeout: 60000, waitUntil: 'commit' });
  const base64 = await popup.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(location.href)).arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  });
  await popup.close();
  return Buffer.from(base64, 'base64');
}
