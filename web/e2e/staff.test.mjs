// End to end: user accounts, vehicles, instructors and theory teachers in Chromium against the local backend.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { backendUrl, anonKey, baseUrl, dateInBucharest, linkIn, newClient, registerSchool, runSql, uniqueEmail, waitForMail } from './backend.mjs';
import { openPage, signIn } from './session.mjs';

function sqlValue(sql) {
  return runSql(`\\pset tuples_only on\n\\pset format unaligned\n${sql}`).trim();
}

/** A date some days from today in Bucharest, as typed into a date field (DD.MM.YYYY) and as stored. */
function daysFromToday(days) {
  const iso = dateInBucharest(days);
  const [y, m, d] = iso.split('-');
  return { typed: `${d}.${m}.${y}`, iso };
}

/** What the page's own session reads from the users table right now, with the token it holds. */
async function readWithPageToken(page) {
  return page.evaluate(
    async ({ url, key }) => {
      const token = JSON.parse(localStorage.getItem('sarvelin-auth')).access_token;
      const answer = await fetch(`${url}/rest/v1/users?select=id`, { headers: { apikey: key, Authorization: `Bearer ${token}` } });
      return { status: answer.status, rows: await answer.json() };
    },
    { url: backendUrl, key: anonKey }
  );
}

async function confirmDialog(page, label = 'Confirmă') {
  const dialog = page.getByRole('alertdialog');
  await dialog.getByRole('button', { name: label }).click();
  await dialog.waitFor({ state: 'detached' });
}

async function createAccount(school, email, password, roleName = 'Secretary') {
  const admin = newClient();
  await admin.auth.signInWithPassword({ email: school.email, password: school.password });
  const { data: roles } = await admin.from('roles').select('id, name').eq('school_id', school.schoolId);
  const { error } = await admin.functions.invoke('create-school-user', {
    body: { school_id: school.schoolId, email, password, first_name: 'Ioana', last_name: 'Secretar', role_id: roles.find((r) => r.name === roleName).id }
  });
  assert.ifError(error);
  return admin;
}

describe('staff and fleet pages against the local backend', () => {
  let school;
  before(async () => {
    school = await registerSchool(`Școala Personal ${Date.now().toString(36)}`);
  });

  it('an administrator creates, edits, deactivates and reactivates a secretary; her session follows at once', async () => {
    const admin = await openPage();
    const email = uniqueEmail('secretara');
    let secretary;
    try {
      await signIn(admin.page, school.email, school.password);
      const page = admin.page;
      await page.goto(`${baseUrl}/dashboard/settings/users`);
      const ownRow = page.getByRole('row').filter({ hasText: school.email });
      await ownRow.waitFor();
      assert.equal(await ownRow.getByRole('button', { name: 'Dezactivează' }).isDisabled(), true);

      await page.getByRole('button', { name: 'Adaugă utilizator' }).click();
      const dialog = page.getByRole('dialog', { name: 'Utilizator nou' });
      const generated = await dialog.getByLabel('Parolă *').inputValue();
      assert.match(generated, /^[A-HJ-NP-Za-km-np-z2-9!@#$%]{12}$/);
      await dialog.getByRole('button', { name: 'Generează' }).click();
      const password = await dialog.getByLabel('Parolă *').inputValue();
      assert.notEqual(password, generated);
      await dialog.getByLabel('Prenume *').fill('Ioana');
      await dialog.getByLabel('Nume *', { exact: true }).fill('Popescu');
      await dialog.getByLabel('Email *').fill(email);
      await dialog.getByLabel('Rol *').selectOption({ label: 'Secretar' });
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await dialog.waitFor({ state: 'detached' });
      const row = page.getByRole('row').filter({ hasText: email });
      await row.getByText('Secretar', { exact: true }).waitFor();

      // The new account signs in with the generated password and keeps its session open.
      secretary = await openPage();
      await signIn(secretary.page, email, password);
      assert.ok((await readWithPageToken(secretary.page)).rows.length >= 2);

      // Her role is changed; the e-mail cannot be.
      await row.getByRole('button', { name: 'Editează' }).click();
      const edit = page.getByRole('dialog', { name: 'Editează utilizator' });
      assert.equal(await edit.getByLabel('Email *').isDisabled(), true);
      await edit.getByLabel('Rol *').selectOption({ label: 'Instructor' });
      await edit.getByRole('button', { name: 'Actualizează' }).click();
      await edit.waitFor({ state: 'detached' });
      await row.getByText('Instructor', { exact: true }).waitFor();
      assert.equal(sqlValue(`SELECT r.name FROM public.users u JOIN public.roles r ON r.id = u.role_id WHERE u.email = '${email}'`), 'Instructor');

      // Deactivated: her open session reads nothing at its next request, and she cannot sign in.
      await row.getByRole('button', { name: 'Dezactivează' }).click();
      await page.getByRole('alertdialog').getByText('Sigur doriți să dezactivați utilizatorul Ioana Popescu?').waitFor();
      await confirmDialog(page);
      await row.getByText('Inactiv').waitFor();
      assert.deepEqual((await readWithPageToken(secretary.page)).rows, []);
      const again = await openPage();
      try {
        await again.page.goto(`${baseUrl}/login`);
        await again.page.getByPlaceholder('Adresa de email').fill(email);
        await again.page.getByPlaceholder('Parolă').fill(password);
        await again.page.getByPlaceholder('Parolă').press('Enter');
        await again.page.getByText('Contul este dezactivat. Contactați administratorul școlii.').waitFor();
        assert.match(again.page.url(), /\/login/);
      } finally {
        await again.close();
      }

      // Reactivated: the same session reads the school again; both changes are audited.
      await row.getByRole('button', { name: 'Reactivează' }).click();
      await row.getByText('Activ', { exact: true }).waitFor();
      assert.ok((await readWithPageToken(secretary.page)).rows.length >= 2);
      assert.equal(
        sqlValue(
          `SELECT string_agg(CASE WHEN a.new_values ->> 'deleted_at' IS NULL THEN 'on' ELSE 'off' END, ',' ORDER BY a.created_at)
             FROM public.audit_logs a JOIN public.users u ON u.id = a.record_id
            WHERE u.email = '${email}' AND a.table_name = 'users' AND a.new_values ? 'deleted_at'`
        ),
        'off,on'
      );

      // A password-reset e-mail lands in the outbox and its link completes in the browser.
      const sentAfter = Date.now() - 1000;
      await row.getByRole('button', { name: 'Resetează parola' }).click();
      await confirmDialog(page);
      await page.getByText('Email de resetare parolă a fost trimis cu succes!').waitFor();
      const link = linkIn(await waitForMail(email, { after: sentAfter }));
      const reset = await openPage();
      try {
        await reset.page.goto(link);
        await reset.page.waitForURL(/\/reset-password/);
        await reset.page.getByLabel('Parolă nouă').fill('ParolaNoua9');
        await reset.page.getByLabel('Confirmă parola').fill('ParolaNoua9');
        await reset.page.getByRole('button', { name: 'Resetează parola' }).click();
        await reset.page.getByText('Parola a fost resetată cu succes!').waitFor();
      } finally {
        await reset.close();
      }
      const { error } = await newClient().auth.signInWithPassword({ email, password: 'ParolaNoua9' });
      assert.ifError(error);
      assert.deepEqual(admin.errors, []);
    } finally {
      await admin.close();
      await secretary?.close();
    }
  });

  it('a secretary is shown no users page, and the backend refuses her account changes', async () => {
    const email = uniqueEmail('secretara2');
    await createAccount(school, email, 'Secretara-2026');
    const { page, close } = await openPage();
    try {
      await signIn(page, email, 'Secretara-2026');
      await page.goto(`${baseUrl}/dashboard/settings/users`);
      await page.getByText('le modifică administratorul școlii').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Adaugă utilizator' }).count(), 0);
    } finally {
      await close();
    }
    // Whatever a page sends, the backend refuses it.
    const secretary = newClient();
    await secretary.auth.signInWithPassword({ email, password: 'Secretara-2026' });
    const refusedEmail = uniqueEmail('refuzat');
    const { data: roles } = await secretary.from('roles').select('id, name').eq('school_id', school.schoolId);
    const created = await secretary.functions.invoke('create-school-user', {
      body: { school_id: school.schoolId, email: refusedEmail, password: 'Generata-2026', first_name: 'Alt', last_name: 'Cont', role_id: roles.find((r) => r.name === 'Secretary').id }
    });
    assert.match(await created.error.context.text(), /Nu aveți dreptul să creați utilizatori pentru această școală\./);
    const adminId = sqlValue(`SELECT id FROM public.users WHERE email = '${school.email}'`);
    for (const change of [{ role_id: roles.find((r) => r.name === 'Secretary').id }, { deleted_at: new Date().toISOString() }]) {
      const refused = await secretary.from('users').update(change).eq('id', adminId);
      assert.equal(refused.error?.message, 'Doar administratorul școlii poate modifica conturile utilizatorilor.');
    }
    assert.equal(sqlValue(`SELECT count(*) FROM public.users WHERE email = '${refusedEmail}'`), '0');
    assert.equal(sqlValue(`SELECT r.name || '|' || (u.deleted_at IS NULL) FROM public.users u JOIN public.roles r ON r.id = u.role_id WHERE u.email = '${school.email}'`), 'Admin|true');
  });

  it('asks before a non-Romanian plate, refuses an expired insurance and highlights it', async () => {
    const { page, close, errors } = await openPage();
    const insurance = daysFromToday(100);
    const itp = daysFromToday(20);
    try {
      await signIn(page, school.email, school.password);
      await page.goto(`${baseUrl}/dashboard/settings/vehicles`);
      await page.getByText('Nu există vehicule').waitFor();
      await page.getByRole('button', { name: 'Adaugă vehicul' }).click();
      const dialog = page.getByRole('dialog', { name: 'Vehicul nou' });
      await dialog.getByLabel('Număr înmatriculare *').fill('m ab 1234');
      await dialog.getByLabel('Marcă').fill('Volkswagen');
      // A date already past cannot even be typed in.
      await dialog.getByLabel('Expirare asigurare *').fill(daysFromToday(-1).typed);
      await dialog.getByText('Data este în afara intervalului permis').waitFor();
      await dialog.getByLabel('Expirare asigurare *').fill(insurance.typed);
      await dialog.getByLabel('Expirare ITP *').fill(itp.typed);
      await dialog.getByRole('button', { name: 'Creează' }).click();
      const question = page.getByRole('alertdialog');
      await question.getByText('Format neobișnuit').waitFor();
      await question.getByText('Numărul M-AB-1234 nu are formatul românesc').waitFor();
      await question.getByRole('button', { name: 'Renunță' }).click();
      assert.equal(await dialog.getByLabel('Număr înmatriculare *').inputValue(), 'M-AB-1234');
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await confirmDialog(page, 'Salvează oricum');
      await dialog.waitFor({ state: 'detached' });
      const row = page.getByRole('row').filter({ hasText: 'M-AB-1234' });
      await row.waitFor();
      // The ITP expires within 30 days: the row is highlighted.
      assert.equal(await row.getAttribute('data-attention'), 'true');
      assert.equal(sqlValue(`SELECT insurance_expiry || '|' || itp_expiry FROM public.vehicles WHERE school_id = '${school.schoolId}'`), `${insurance.iso}|${itp.iso}`);

      // A stored vehicle whose insurance has expired cannot be saved until it is renewed.
      const admin = newClient();
      await admin.auth.signInWithPassword({ email: school.email, password: school.password });
      const { error } = await admin.from('vehicles').insert({
        school_id: school.schoolId, registration_number: 'B-123-ABC', year: 2020, category: 'B',
        insurance_expiry: daysFromToday(-1).iso, itp_expiry: insurance.iso, is_active: true, is_trailer: false
      });
      assert.ifError(error);
      await page.reload();
      const expired = page.getByRole('row').filter({ hasText: 'B-123-ABC' });
      await expired.getByText('Expirat cu 1 zile').waitFor();
      assert.equal(await expired.getAttribute('data-attention'), 'true');
      await expired.getByRole('button', { name: 'Editează' }).click();
      const edit = page.getByRole('dialog', { name: 'Editează vehicul' });
      await edit.getByRole('button', { name: 'Actualizează' }).click();
      await edit.getByRole('alert').filter({ hasText: 'Asigurarea este expirată' }).waitFor();
      assert.equal(await page.getByRole('alertdialog').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('an instructor who is also a theory teacher appears on both tabs', async () => {
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, school.email, school.password);
      await page.goto(`${baseUrl}/dashboard/settings/instructors`);
      await page.getByText('Nu există instructori').waitFor();
      await page.getByRole('button', { name: 'Adaugă instructor' }).click();
      const dialog = page.getByRole('dialog', { name: 'Instructor nou' });
      await dialog.getByLabel('Prenume *').fill('Mihai');
      await dialog.getByLabel('Nume *', { exact: true }).fill('Dumitrescu');
      await dialog.getByLabel('Serie atestat *').fill('AT');
      await dialog.getByLabel('Număr atestat *').fill('12345');
      await dialog.getByLabel('Data expirare *', { exact: true }).fill(daysFromToday(400).typed);
      await dialog.getByLabel('Data expirare atestat *').fill(daysFromToday(500).typed);
      // A licence and a certificate issued long ago are real past dates.
      await dialog.getByLabel('Data emitere', { exact: true }).fill('12.04.2015');
      await dialog.getByLabel('Data emitere atestat').fill('03.09.1998');
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await dialog.getByRole('alert').filter({ hasText: 'Selectați cel puțin o categorie' }).waitFor();
      await dialog.getByRole('group', { name: 'Categorii autorizate' }).getByLabel('B', { exact: true }).check();
      await dialog.getByLabel('Profesor legislație').check();
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.getByRole('row').filter({ hasText: 'Mihai Dumitrescu' }).waitFor();

      await page.getByRole('navigation').getByRole('link', { name: 'Profesori Legislație' }).click();
      await page.getByRole('row').filter({ hasText: 'Mihai Dumitrescu' }).waitFor();
      assert.equal(
        sqlValue(
          `SELECT is_instructor || '|' || is_professor || '|' || array_to_string(categories, ',') || '|' || license_issue_date || '|' || certificate_issue_date FROM public.instructors WHERE school_id = '${school.schoolId}'`
        ),
        'true|true|B|2015-04-12|1998-09-03'
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
