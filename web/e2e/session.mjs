// A fresh browser page against the local backend, and signing in through the sign-in form.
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
