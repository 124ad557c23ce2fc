// End to end: the settings pages in Chromium against the local backend.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { baseUrl, newClient, registerSchool, runSql, uniqueEmail } from './backend.mjs';
import { openPage, signIn } from './session.mjs';

const logoFile = fileURLToPath(new URL('../../templates/demo/logo.png', import.meta.url));

/** One value of the database, as text. */
function sqlValue(sql) {
  return runSql(`\\pset tuples_only on\n\\pset format unaligned\n${sql}`).trim();
}

/** Width and height written in a PNG's header. */
function pngSize(bytes) {
  const view = Buffer.from(bytes);
  assert.equal(view.subarray(1, 4).toString('latin1'), 'PNG');
  return [view.readUInt32BE(16), view.readUInt32BE(20)];
}

async function openSettings(page, path = '/dashboard/settings') {
  await page.goto(`${baseUrl}${path}`);
  await page.getByRole('heading', { name: 'Setări', exact: true }).waitFor();
}

describe('settings pages against the local backend', () => {
  let school;
  before(async () => {
    school = await registerSchool(`Școala Setări ${Date.now().toString(36)}`);
  });

  it('lets an administrator edit the profile and upload the logo', async () => {
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, school.email, school.password);
      await openSettings(page);
      const name = page.getByLabel('Nume școală');
      await name.waitFor();
      assert.equal(await name.inputValue(), school.name);
      // Every tab is there, "Școala" current on its own route.
      const tabs = page.getByRole('navigation').filter({ hasText: 'Tarife Plată' }).getByRole('link');
      assert.deepEqual(await tabs.allInnerTexts(), [
        'Școala', 'Utilizatori', 'Servicii', 'Instructori', 'Profesori Legislație', 'Vehicule', 'Tarife Plată', 'Confidențialitate'
      ]);
      assert.equal(await tabs.first().getAttribute('aria-current'), 'page');
      await page.getByText(/^Sarvelin v\d+\.\d+\.\d+$/).waitFor();

      // The school was registered without a fiscal code and trade-register number: the
      // browser keeps the form until they are filled.
      await page.getByLabel('Reg. Com.').fill('J12/345/2020');
      await page.getByLabel('CUI').fill('12345678');
      // A one-letter name and a malformed fiscal code are refused in Romanian.
      await name.fill(' A ');
      await page.getByRole('button', { name: 'Salvează setările' }).click();
      await page.getByRole('alert').filter({ hasText: 'Numele școlii trebuie să aibă cel puțin 2 caractere' }).waitFor();
      await name.fill('Școala Profil Nou');
      await page.getByLabel('CUI').fill('RO 123');
      await page.getByRole('button', { name: 'Salvează setările' }).click();
      await page.getByRole('alert').filter({ hasText: 'CUI invalid (ex: RO12345678 sau 12345678, 2-10 cifre)' }).waitFor();

      await page.getByLabel('CUI').fill(' ro12345678 ');
      await page.getByLabel('Director', { exact: true }).fill('Ion Director');
      await page.getByLabel('Capacitate maximă implicită per grupă').fill('12');
      await page.getByTestId('hours-saturday').getByLabel('Închis').check();
      await page.getByRole('button', { name: 'Salvează setările' }).click();
      await page.getByText('Setările au fost salvate cu succes!').waitFor();

      await page.reload();
      await page.getByLabel('Nume școală').waitFor();
      assert.equal(await page.getByLabel('Nume școală').inputValue(), 'Școala Profil Nou');
      assert.equal(await page.getByLabel('CUI').inputValue(), 'RO12345678');
      assert.equal(await page.getByLabel('Director', { exact: true }).inputValue(), 'Ion Director');
      assert.equal(await page.getByLabel('Capacitate maximă implicită per grupă').inputValue(), '12');
      assert.equal(await page.getByTestId('hours-saturday').getByLabel('Închis').isChecked(), true);
      const stored = JSON.parse(sqlValue(`SELECT settings::text FROM public.schools WHERE id = '${school.schoolId}'`));
      assert.deepEqual(stored.group_settings, { max_students_per_group: 12, auto_create_groups: true });
      assert.equal(stored.business_hours.saturday.closed, true);
      assert.equal(stored.default_category, 'B');
      assert.equal(
        sqlValue(`SELECT count(*) FROM public.audit_logs WHERE school_id = '${school.schoolId}' AND table_name = 'schools' AND action = 'update'`),
        '1'
      );

      // A JPEG is refused in its slot; the logo PNG is stored squeezed to 300 × 300 in the school's folder.
      const logoSlot = page.getByTestId('branding-logo');
      await logoSlot.getByLabel('Logo Școală').setInputFiles({ name: 'logo.png', mimeType: 'image/jpeg', buffer: Buffer.from('not a png') });
      await logoSlot.getByText('Doar fișiere PNG sunt acceptate.').waitFor();
      await logoSlot.getByLabel('Logo Școală').setInputFiles(logoFile);
      await logoSlot.getByText('Salvat').waitFor();
      await logoSlot.getByRole('img', { name: 'Logo Școală' }).waitFor();
      const logoUrl = sqlValue(`SELECT logo_url FROM public.schools WHERE id = '${school.schoolId}'`);
      assert.match(logoUrl, new RegExp(`/storage/v1/object/public/school-assets/${school.schoolId}/logo\\.png$`));
      assert.equal(sqlValue(`SELECT count(*) FROM storage.objects WHERE bucket_id = 'school-assets' AND name = '${school.schoolId}/logo.png'`), '1');
      const answer = await fetch(logoUrl);
      assert.equal(answer.status, 200);
      assert.deepEqual(pngSize(await answer.arrayBuffer()), [300, 300]);

      await page.reload();
      const slotAgain = page.getByTestId('branding-logo');
      await slotAgain.getByText('Salvat').waitFor();
      await slotAgain.getByRole('button', { name: 'Schimbă fișierul' }).waitFor();
      const shown = await slotAgain.getByRole('img', { name: 'Logo Școală' }).evaluate((img) => img.complete && img.naturalWidth);
      assert.equal(shown, 300);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('adds a service, and two presets whose default moves from one to the other', async () => {
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, school.email, school.password);
      await openSettings(page, '/dashboard/settings/categories');
      await page.getByText('Nu există servicii active').waitFor();
      await page.getByRole('button', { name: 'Adaugă serviciu' }).click();
      const dialog = page.getByRole('dialog', { name: 'Serviciu nou' });
      await dialog.getByLabel('Cod serviciu').selectOption('BE');
      await dialog.getByLabel('Nume').fill('Curs Complet');
      await dialog.getByLabel('Preț bază (RON)').fill('2500.50');
      await dialog.getByLabel('Contract asociat').selectOption({ label: 'Contract Ore Suplimentare' });
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await dialog.waitFor({ state: 'detached' });
      const row = page.getByRole('row').filter({ hasText: 'Curs Complet' });
      await row.waitFor();
      assert.match(await row.innerText(), /BE\s+Curs Complet\s+2\.500,50 RON\s+28h\s+30h\s+12 luni\s+Activ/);

      // The same code and name again is a duplicate, told in the dialog, which stays open.
      await page.getByRole('button', { name: 'Adaugă serviciu' }).click();
      await dialog.getByLabel('Cod serviciu').selectOption('BE');
      await dialog.getByLabel('Nume').fill(' Curs Complet ');
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await dialog.getByRole('alert').filter({ hasText: 'Un serviciu cu același cod și nume există deja!' }).waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      const service = JSON.parse(
        sqlValue(`SELECT row_to_json(c)::text FROM public.categories c WHERE school_id = '${school.schoolId}'`)
      );
      assert.equal(service.contract_template, 'supplementary_hours_contract');
      assert.equal(Number(service.base_price), 2500.5);
      assert.equal(
        sqlValue(`SELECT count(*) FROM public.audit_logs WHERE table_name = 'categories' AND action = 'create' AND record_id = '${service.id}'`),
        '1'
      );

      await page.getByRole('navigation').getByRole('link', { name: 'Tarife Plată' }).click();
      await page.getByText('Nu există preseturi. Creați primul preset!').waitFor();
      const addPreset = async (presetName, makeDefault) => {
        await page.getByRole('button', { name: 'Adaugă preset' }).click();
        const presetDialog = page.getByRole('dialog', { name: 'Preset nou' });
        await presetDialog.getByLabel('Nume preset').fill(presetName);
        if (makeDefault) await presetDialog.getByLabel('Setează ca preset implicit').check();
        await presetDialog.getByRole('button', { name: 'Creează preset' }).click();
        await presetDialog.waitFor({ state: 'detached' });
        await page.getByTestId('preset-card').filter({ hasText: presetName }).waitFor();
      };
      await addPreset('Standard 3 rate', true);

      // A plan that misses 100 % keeps the button disabled.
      await page.getByRole('button', { name: 'Adaugă preset' }).click();
      const presetDialog = page.getByRole('dialog', { name: 'Preset nou' });
      await presetDialog.getByRole('button', { name: '+ Adaugă rată' }).click();
      assert.equal(await presetDialog.getByLabel('Etichetă').nth(3).inputValue(), 'Rata 3');
      await presetDialog.getByLabel('Procent (%)').nth(0).fill('33.33');
      await presetDialog.getByLabel('Procent (%)').nth(1).fill('33.33');
      await presetDialog.getByLabel('Procent (%)').nth(2).fill('33.33');
      assert.equal(await presetDialog.getByTestId('preset-total').innerText(), '99.99%');
      assert.equal(await presetDialog.getByRole('button', { name: 'Creează preset' }).isDisabled(), true);
      await presetDialog.getByRole('button', { name: 'Anulează' }).click();

      await addPreset('Două rate', false);
      const cards = page.getByTestId('preset-card');
      assert.match(await cards.first().innerText(), /Standard 3 rate\s+Implicit/);

      // Editing the second into the default leaves it the only default.
      await cards.filter({ hasText: 'Două rate' }).getByRole('button', { name: 'Editează' }).click();
      const editDialog = page.getByRole('dialog', { name: 'Editează preset' });
      await editDialog.getByLabel('Setează ca preset implicit').check();
      await editDialog.getByRole('button', { name: 'Actualizează' }).click();
      await editDialog.waitFor({ state: 'detached' });
      await cards.first().filter({ hasText: 'Două rate' }).getByText('Implicit').waitFor();
      assert.equal(await page.getByText('Implicit', { exact: true }).count(), 1);
      assert.equal(
        sqlValue(`SELECT string_agg(name, ',') FROM public.payment_presets WHERE school_id = '${school.schoolId}' AND is_default AND deleted_at IS NULL`),
        'Două rate'
      );
      // The default offers neither deactivation nor deletion; the other one does.
      assert.equal(await cards.filter({ hasText: 'Două rate' }).getByRole('button', { name: 'Șterge' }).count(), 0);
      await cards.filter({ hasText: 'Standard 3 rate' }).getByRole('button', { name: 'Dezactivează' }).click();
      await cards.filter({ hasText: 'Standard 3 rate' }).getByText('Inactiv').waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('shows a secretary no settings form, and the backend refuses her profile change in Romanian', async () => {
    const admin = newClient();
    await admin.auth.signInWithPassword({ email: school.email, password: school.password });
    const { data: roles } = await admin.from('roles').select('id, name').eq('school_id', school.schoolId).eq('is_admin', false);
    const secretaryRole = roles.find((role) => role.name === 'Secretary') ?? roles[0];
    const email = uniqueEmail('secretar');
    const { error } = await admin.functions.invoke('create-school-user', {
      body: { school_id: school.schoolId, email, password: 'Secretar-2026', first_name: 'Maria', last_name: 'Secretar', role_id: secretaryRole.id }
    });
    assert.ifError(error);
    const nameBefore = sqlValue(`SELECT name FROM public.schools WHERE id = '${school.schoolId}'`);

    const { page, close } = await openPage();
    try {
      await signIn(page, email, 'Secretar-2026');
      await openSettings(page);
      // No form that would be refused only once filled in: the page says whose the settings are.
      await page.getByText('le modifică administratorul școlii').waitFor();
      assert.equal(await page.getByLabel('Nume școală').count(), 0);
      assert.equal(await page.getByRole('button', { name: 'Salvează setările' }).count(), 0);
    } finally {
      await close();
    }
    // Whatever a page sends, the backend keeps the profile the administrator's.
    const secretary = newClient();
    await secretary.auth.signInWithPassword({ email, password: 'Secretar-2026' });
    const refused = await secretary.from('schools').update({ name: 'Nume Schimbat De Secretar' }).eq('id', school.schoolId);
    assert.equal(refused.error?.message, 'Doar un administrator poate modifica datele școlii.');
    assert.equal(sqlValue(`SELECT name FROM public.schools WHERE id = '${school.schoolId}'`), nameBefore);
  });

  it('follows a super administrator’s school switch on a list, and never shows a failed read as an empty list', async () => {
    const other = await registerSchool(`Școala Listă ${Date.now().toString(36)}`);
    const superAdmin = await registerSchool(`Școala Super Listă ${Date.now().toString(36)}`);
    runSql(`UPDATE public.users SET is_super_admin = true WHERE email = lower('${superAdmin.email}');`);
    runSql(`INSERT INTO public.categories (school_id, code, name) VALUES ('${superAdmin.schoolId}', 'B', 'Curs Propriu'), ('${other.schoolId}', 'C', 'Curs Țintă');`);

    const { page, close, errors } = await openPage();
    try {
      await signIn(page, superAdmin.email, superAdmin.password);
      await openSettings(page, '/dashboard/settings/categories');
      await page.getByRole('row').filter({ hasText: 'Curs Propriu' }).waitFor();
      const schoolChoice = page.getByTestId('super-admin-bar').getByLabel('Vizualizare școală:');

      // The other school's services stand alone on the list.
      await schoolChoice.selectOption({ label: other.name });
      await page.getByRole('row').filter({ hasText: 'Curs Țintă' }).waitFor();
      assert.equal(await page.getByRole('row').filter({ hasText: 'Curs Propriu' }).count(), 0);

      // Back to the own school, whose read fails: an error, not "nothing here", and no row of the other.
      const ownRead = (url) => url.pathname.endsWith('/rest/v1/categories') && url.search.includes(superAdmin.schoolId);
      await page.route(ownRead, (route) => route.abort());
      await schoolChoice.selectOption({ label: superAdmin.name });
      await page.getByRole('alert').filter({ hasText: 'Eroare la încărcarea datelor' }).waitFor();
      assert.equal(await page.getByText('Nu există servicii active').count(), 0);
      assert.equal(await page.getByRole('row').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('never writes one school’s profile onto another after a failed load', async () => {
    const other = await registerSchool(`Școala Țintă ${Date.now().toString(36)}`);
    const superAdmin = await registerSchool(`Școala Super ${Date.now().toString(36)}`);
    runSql(`UPDATE public.users SET is_super_admin = true WHERE email = lower('${superAdmin.email}');`);
    const otherBefore = sqlValue(`SELECT row_to_json(s)::text FROM public.schools s WHERE id = '${other.schoolId}'`);

    const { page, close } = await openPage();
    try {
      await signIn(page, superAdmin.email, superAdmin.password);
      await openSettings(page);
      await page.getByLabel('Director', { exact: true }).fill('Director Școala Super');
      assert.equal(await page.getByLabel('Nume școală').inputValue(), superAdmin.name);

      // The other school's row cannot be read: the form is emptied and cannot be saved.
      const otherSchoolRead = (url) => url.pathname.endsWith('/rest/v1/schools') && url.search.includes(other.schoolId);
      await page.route(otherSchoolRead, (route) => route.abort());
      await page.getByTestId('super-admin-bar').getByLabel('Vizualizare școală:').selectOption({ label: other.name });
      await page.getByRole('alert').filter({ hasText: 'Eroare la încărcarea setărilor' }).waitFor();
      assert.equal(await page.getByLabel('Nume școală').inputValue(), '');
      assert.equal(await page.getByLabel('Director', { exact: true }).inputValue(), '');
      assert.equal(await page.getByTestId('branding-logo').count(), 0);
      const save = page.getByRole('button', { name: 'Salvează setările' });
      assert.equal(await save.isDisabled(), true);
      await page.getByLabel('Nume școală').fill(superAdmin.name);
      await page.getByLabel('Nume școală').press('Enter');
      await page.unroute(otherSchoolRead);
      // A save would start while the Enter is handled, renaming the button ("Se salvează...")
      // until its writes are answered: once the button reads as idle, all it wrote is stored.
      await save.waitFor();
      assert.equal(await save.isDisabled(), true);
      assert.equal(sqlValue(`SELECT row_to_json(s)::text FROM public.schools s WHERE id = '${other.schoolId}'`), otherBefore);
      assert.equal(sqlValue(`SELECT count(*) FROM public.audit_logs WHERE school_id = '${other.schoolId}' AND table_name = 'schools'`), '0');
    } finally {
      await close();
    }
  });
});
