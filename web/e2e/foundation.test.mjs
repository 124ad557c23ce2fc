// End to end: the interface in Chromium against the local backend.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, signIn } from './session.mjs';
import { backendUrl, baseUrl, linkIn, registerSchool, runSql, uniqueEmail, waitForMail } from './backend.mjs';

const menu = [
  ['Panou Principal', '/dashboard', 'Panou Principal'],
  ['Cursanți', '/dashboard/students', 'Cursanți'],
  ['Serii & Grupe', '/dashboard/series', 'Serii & Grupe'],
  ['Plăți', '/dashboard/payments', 'Plăți și Facturi'],
  ['Rapoarte', '/dashboard/reports', 'Rapoarte'],
  ['Setări', '/dashboard/settings', 'Setări']
];

/** The sign-up wizard's first step, filled and passed. */
async function fillSchoolStep(page, { name, cui, address, city, county, contact }) {
  await page.goto(`${baseUrl}/signup`);
  await page.locator('#schoolName').fill(name);
  if (cui) await page.locator('#cui').fill(cui);
  await page.locator('#address').fill(address);
  await page.locator('#city').fill(city);
  await page.locator('#county').selectOption(county);
  await page.locator('#schoolPhone').fill('0712 345 678');
  await page.locator('#schoolEmail').fill(uniqueEmail(contact));
  await page.getByRole('button', { name: 'Următorul Pas' }).click();
}

/** The administrator step, filled with a valid password and not yet sent. */
async function fillAdminStep(page, { firstName, lastName, email }) {
  await page.locator('#firstName').fill(firstName);
  await page.locator('#lastName').fill(lastName);
  await page.locator('#adminEmail').fill(email);
  await page.locator('#password').fill('Parola123');
  await page.locator('#confirmPassword').fill('Parola123');
}

describe('web interface against the local backend', () => {
  let school;
  before(async () => {
    school = await registerSchool(`Școala E2E ${Date.now().toString(36)}`);
  });

  it('registers a school through the wizard and signs its administrator in', async () => {
    const { page, close, errors } = await openPage();
    try {
      const email = uniqueEmail('wizard');
      const name = `Școala Wizard ${Date.now().toString(36)}`;
      await fillSchoolStep(page, { name, cui: '12345678', address: 'Str. Lungă 5', city: 'Iași', county: 'Iași', contact: 'contact' });
      // An address that already has an account is refused in Romanian.
      await fillAdminStep(page, { firstName: 'Ion', lastName: 'Popescu', email: school.email });
      await page.getByRole('button', { name: 'Creează Cont' }).click();
      await page.getByRole('alert').filter({ hasText: 'Există deja un cont cu această adresă de email.' }).waitFor();
      await page.locator('#adminEmail').fill(email);
      await page.locator('#password').fill('abc');
      assert.match(await page.locator('form').innerText(), /Parola trebuie să conțină minimum 8 caractere/);
      await page.locator('#password').fill('Parola123');
      await page.locator('#confirmPassword').fill('Parola123');
      await page.getByRole('button', { name: 'Creează Cont' }).click();
      await page.getByText('Cont creat cu succes! Vă rugăm să vă autentificați.').waitFor();
      // The sign-up left a session behind: the sign-in page moves on to the dashboard.
      await page.waitForURL(`${baseUrl}/dashboard`, { timeout: 15000 });
      await page.getByTestId('sidebar-school').filter({ hasText: name }).waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('lets a newcomer whose school step failed finish the registration by pressing again', async () => {
    const { page, close, errors } = await openPage();
    try {
      const email = uniqueEmail('wizard-retry');
      const name = `Școala Reluată ${Date.now().toString(36)}`;
      await fillSchoolStep(page, { name, address: 'Str. Scurtă 2', city: 'Cluj-Napoca', county: 'Cluj', contact: 'contact-retry' });
      await fillAdminStep(page, { firstName: 'Dana', lastName: 'Ionescu', email });
      // The connection drops while the school is being registered: the account exists, the school does not.
      const rpc = '**/rest/v1/rpc/signup_school_and_admin';
      await page.route(rpc, (route) => route.abort('connectionreset'));
      await page.getByRole('button', { name: 'Creează Cont' }).click();
      await page.getByRole('alert').filter({ hasText: 'Eroare la crearea școlii' }).waitFor();
      await page.unroute(rpc);

      await page.getByRole('button', { name: 'Creează Cont' }).click();
      await page.getByText('Cont creat cu succes! Vă rugăm să vă autentificați.').waitFor();
      await page.waitForURL(`${baseUrl}/dashboard`, { timeout: 15000 });
      await page.getByTestId('sidebar-school').filter({ hasText: name }).waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('shows the start spinner before the scripts have loaded', async () => {
    const { page, close } = await openPage();
    try {
      await page.route('**/_app/**/*.js', (route) => route.abort());
      await page.goto(`${baseUrl}/login`);
      await page.getByText('Se încarcă...').waitFor();
    } finally {
      await close();
    }
  });

  it('keeps a signed-out visitor out, signs in and leads to every area', async () => {
    const { page, close } = await openPage();
    try {
      // The start page leads on to the sign-in page, whose form replaces the entry page's spinner.
      await page.goto(`${baseUrl}/`);
      await page.waitForURL(`${baseUrl}/login`);
      await page.getByPlaceholder('Adresa de email').waitFor();
      assert.equal(await page.locator('#boot').count(), 0);
      await page.goto(`${baseUrl}/dashboard/series`);
      await page.waitForURL(`${baseUrl}/login`);

      await page.getByRole('button', { name: 'Autentificare' }).click();
      await page.getByText('Vă rugăm să completați toate câmpurile').waitFor();
      await page.getByPlaceholder('Adresa de email').fill(school.email);
      await page.getByPlaceholder('Parolă').fill('Greșită123');
      await page.getByRole('button', { name: 'Autentificare' }).click();
      // A wrong password reads in Romanian, never as the service's English text.
      await page.getByRole('alert').filter({ hasText: 'Email sau parolă incorectă.' }).waitFor();

      // The dashboard is requested exactly once after signing in: a second navigation would abort the first.
      const dashboardLoads = [];
      page.on('request', (r) => { if (r.isNavigationRequest() && new URL(r.url()).pathname === '/dashboard') dashboardLoads.push(r); });
      await signIn(page, school.email, school.password);
      await page.getByTestId('sidebar-school').filter({ hasText: school.name }).waitFor();
      assert.equal(dashboardLoads.length, 1);
      const nav = page.getByRole('navigation', { name: 'Meniu principal' });
      for (const [label, path, heading] of menu) {
        await nav.getByRole('link', { name: label }).click();
        await page.waitForURL(`${baseUrl}${path}`);
        await page.getByRole('heading', { name: heading, exact: true }).first().waitFor();
        assert.equal(await nav.locator('[aria-current="page"]').innerText().then((t) => t.trim().endsWith(label)), true);
      }

      await page.goto(`${baseUrl}/dashboard/x/y/z`);
      await page.getByRole('heading', { name: 'Pagina nu a fost găsită' }).waitFor();
      await page.getByRole('link', { name: '← Înapoi la panoul principal' }).click();
      await page.waitForURL(`${baseUrl}/dashboard`);

      // The collapsed menu stays collapsed after a reload.
      await page.getByRole('button', { name: 'Minimizează' }).click();
      await page.reload();
      await page.getByRole('button', { name: 'Extinde meniul' }).waitFor();

      // The users row wins over a stale stored school id, and names the actor.
      await page.evaluate(() => localStorage.setItem('schoolId', '00000000-0000-0000-0000-000000000000'));
      await page.reload();
      await page.waitForFunction((id) => localStorage.getItem('schoolId') === id, school.schoolId);
      assert.match(await page.evaluate(() => localStorage.getItem('appUserId') ?? ''), /^[0-9a-f-]{36}$/);

      // A persisted session skips the sign-in form, and the menu keeps its place while the
      // school's name is read: its top is recorded at every frame from the first one.
      await page.getByRole('button', { name: 'Extinde meniul' }).click();
      await page.addInitScript(() => {
        const tops = (window.__menuTops = []);
        const tick = () => {
          const nav = document.querySelector('nav[aria-label="Meniu principal"]');
          if (nav) tops.push(nav.getBoundingClientRect().top);
          if (tops.length < 1000) requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
      await page.goto(`${baseUrl}/login`);
      await page.waitForURL(`${baseUrl}/dashboard`);
      await page.getByTestId('sidebar-school').filter({ hasText: school.name }).waitFor();
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const tops = await page.evaluate(() => window.__menuTops);
      assert.ok(tops.length > 0, 'the menu was drawn');
      assert.deepEqual([...new Set(tops)], [tops[0]], 'the menu never moved');
    } finally {
      await close();
    }
  });

  it('lets a super administrator switch schools', async () => {
    const other = await registerSchool(`Școala Vecină ${Date.now().toString(36)}`);
    const admin = await registerSchool(`Școala Admin ${Date.now().toString(36)}`);
    runSql(`UPDATE public.users SET is_super_admin = true WHERE email = lower('${admin.email}');`);
    const { page, close } = await openPage();
    try {
      await signIn(page, admin.email, admin.password);
      const bar = page.getByTestId('super-admin-bar');
      await bar.getByText('Super Admin Mode').waitFor();
      await bar.getByLabel('Vizualizare școală:').selectOption({ label: other.name });
      await bar.getByText(`Vizualizezi: ${other.name}`).waitFor();
      await page.getByTestId('sidebar-school').filter({ hasText: other.name }).waitFor();
      assert.equal(await page.evaluate(() => localStorage.getItem('admin_selected_school')), other.schoolId);

      await bar.getByRole('button', { name: 'Reset' }).click();
      await page.getByTestId('sidebar-school').filter({ hasText: admin.name }).waitFor();
      assert.equal(await bar.getByText('Vizualizezi:').count(), 0);

      // An ordinary administrator never sees the bar, and a stored choice is dropped.
      await page.evaluate((id) => localStorage.setItem('admin_selected_school', id), other.schoolId);
      await page.getByRole('button', { name: 'Deconectare' }).click();
      await page.waitForURL(`${baseUrl}/login`);
      await page.evaluate((id) => localStorage.setItem('admin_selected_school', id), other.schoolId);
      await signIn(page, school.email, school.password);
      await page.getByTestId('sidebar-school').filter({ hasText: school.name }).waitFor();
      assert.equal(await page.getByTestId('super-admin-bar').count(), 0);
      await page.waitForFunction(() => localStorage.getItem('admin_selected_school') === null);
    } finally {
      await close();
    }
  });

  it('resets a forgotten password through the link in the outbox', async () => {
    const user = await registerSchool(`Școala Parolă ${Date.now().toString(36)}`);
    const { page, close } = await openPage();
    try {
      await page.goto(`${baseUrl}/login`);
      await page.getByRole('button', { name: 'Ai uitat parola?' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel('Adresa de email').fill('nu-e-email');
      await dialog.getByRole('button', { name: 'Trimite link de resetare' }).click();
      await dialog.getByText('Vă rugăm să introduceți o adresă de email validă').waitFor();
      const sentAfter = Date.now() - 1000;
      await dialog.getByLabel('Adresa de email').fill(user.email);
      await dialog.getByRole('button', { name: 'Trimite link de resetare' }).click();
      await dialog.getByText('Email trimis cu succes').waitFor();
      await page.keyboard.press('Escape');

      const link = linkIn(await waitForMail(user.email, { after: sentAfter }));
      await page.goto(link);
      await page.waitForURL(/\/reset-password/);
      await page.getByRole('button', { name: 'Resetează parola' }).waitFor();
      // The link's session tokens leave the address bar and its history entry at once.
      const tokensShown = () => page.evaluate(() => /access_token|refresh_token/.test(location.href));
      assert.equal(await tokensShown(), false, page.url());
      await page.getByLabel('Parolă nouă').fill('abc');
      await page.getByRole('button', { name: 'Resetează parola' }).click();
      assert.deepEqual(await page.getByTestId('validation-errors').locator('li').allInnerTexts(), [
        'Parola trebuie să conțină minimum 8 caractere',
        'Parola trebuie să conțină cel puțin o literă mare',
        'Parola trebuie să conțină cel puțin o cifră'
      ]);
      await page.getByLabel('Parolă nouă').fill('NouaParola9');
      await page.getByLabel('Confirmă parola').fill('NouaParola9');
      await page.getByRole('button', { name: 'Resetează parola' }).click();
      await page.getByText('Parola a fost resetată cu succes!').waitFor();
      assert.equal(await tokensShown(), false, page.url());
      await page.waitForURL(`${baseUrl}/login`, { timeout: 10000 });

      await signIn(page, user.email, 'NouaParola9');
    } finally {
      await close();
    }
  });

  it('shows the invalid-link message without a session or tokens', async () => {
    const { page, close } = await openPage();
    try {
      // The start page leaves no history entry behind.
      await page.goto(`${baseUrl}/privacy-policy`);
      await page.goto(`${baseUrl}/`);
      await page.waitForURL(`${baseUrl}/login`);
      await page.goBack();
      await page.waitForURL(`${baseUrl}/privacy-policy`);

      await page.goto(`${baseUrl}/reset-password`);
      await page.getByText('Link-ul de resetare este invalid sau a expirat.').waitFor();
      await page.goto(`${baseUrl}/x`);
      assert.equal(await page.locator('h1').innerText(), '404');
    } finally {
      await close();
    }
  });

  it('signs out, also when the backend cannot be reached', async () => {
    const { page, context, close } = await openPage();
    try {
      await signIn(page, school.email, school.password);
      await page.getByRole('button', { name: 'Deconectare' }).click();
      await page.waitForURL(`${baseUrl}/login`);
      await page.goto(`${baseUrl}/dashboard`);
      await page.waitForURL(`${baseUrl}/login`);

      await signIn(page, school.email, school.password);
      await context.route(`${backendUrl}/**`, (route) => route.abort('internetdisconnected'));
      await page.getByRole('button', { name: 'Deconectare' }).click();
      await page.waitForURL(`${baseUrl}/login`);
      await page.getByPlaceholder('Adresa de email').fill(school.email);
      await page.getByPlaceholder('Parolă').fill(school.password);
      await page.getByRole('button', { name: 'Autentificare' }).click();
      await page.getByText('Conexiune indisponibilă. Verificați internetul și reîncercați.').waitFor({ timeout: 60000 });
      await context.unroute(`${backendUrl}/**`);
      await page.goto(`${baseUrl}/dashboard`);
      await page.waitForURL(`${baseUrl}/login`);
      assert.equal(await page.evaluate(() => localStorage.getItem('sarvelin-auth')), null);
    } finally {
      await close();
    }
  });
});

