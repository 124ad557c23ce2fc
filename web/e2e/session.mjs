// A fresh browser page against the local backend, signing in through the sign-in form, and
// reading a PDF the interface opens in a tab of its own.
import { launchBrowser } from './browser.mjs';
import { backendUrl, baseUrl } from './backend.mjs';

/** A page in a fresh Chromium profile; `errors` collects the page's uncaught errors. */
export async function openPage() {
  const browser = await launchBrowser({ backendUrl });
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
