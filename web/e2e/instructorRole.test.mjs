// End to end on the demo school, signed in as an instructor: the screens show the students,
// series, groups, enrolments and invoices, and documents can be made, while no button or page
// offers what the backend refuses an instructor (money, enrolment changes, the catalog, settings).
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { openPage, signIn } from './session.mjs';
import { backendCommand, baseUrl, newClient, runSql, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;

// One instructor account of the demo school, made once and reused by later runs.
const instructor = { email: 'instructor.teste@scoala-demo.ro', password: 'Instructor-2026' };

/** Makes the demo school's test instructor through the administrator's own user creation, unless it exists. */
async function ensureInstructor(demo, schoolId) {
  const existing = sqlRows(`SELECT count(*) FROM public.users WHERE email = ${quote(instructor.email)} AND deleted_at IS NULL;`);
  if (Number(existing[0][0]) > 0) return;
  const admin = newClient();
  assert.ifError((await admin.auth.signInWithPassword({ email: demo.DEMO_LOGIN, password: demo.DEMO_PASSWORD })).error);
  const { data: roles, error } = await admin.from('roles').select('id, name').eq('school_id', schoolId).eq('name', 'Instructor');
  assert.ifError(error);
  const { error: created } = await admin.functions.invoke('create-school-user', {
    body: { school_id: schoolId, ...instructor, first_name: 'Radu', last_name: 'Instructorescu', role_id: roles[0].id }
  });
  assert.ifError(created);
  await admin.auth.signOut();
}

describe('an instructor of the demo school', () => {
  let demo;
  let schoolId;
  before(async () => {
    demo = backendCommand('demo');
    schoolId = sqlRows(`SELECT school_id FROM public.users WHERE email = lower(${quote(demo.DEMO_LOGIN)});`)[0][0];
    await ensureInstructor(demo, schoolId);
  });

  it('reads every screen and makes a document, and is offered no change the backend refuses', async () => {
    // A student with one enrolment and no invoice; an invoice of the demo school with a live
    // payment; an active series with an active group.
    const studentId = randomUUID();
    const lastName = `Citescu${randomUUID().replace(/[^a-f]/g, '').slice(0, 6)}`;
    runSql(`
      BEGIN;
      INSERT INTO public.students (id, school_id, first_name, last_name, category_id, enrollment_date, status)
      VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Ilie', ${quote(lastName)}, 'd0000000-0000-4000-8000-000000000101', ${quote(todayInBucharest())}, 'active');
      INSERT INTO public.student_enrollments (school_id, student_id, category_id, enrollment_date, status)
      VALUES (${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000101', ${quote(todayInBucharest())}, 'active');
      COMMIT;`);
    const [[invoiceId]] = sqlRows(`
      SELECT p.student_invoice_id FROM public.payments p JOIN public.student_invoices i ON i.id = p.student_invoice_id
       WHERE p.school_id = ${quote(schoolId)} AND p.voided_at IS NULL AND i.deleted_at IS NULL
       ORDER BY p.created_at LIMIT 1;`);
    const [[seriesId]] = sqlRows(`
      SELECT s.id FROM public.series s JOIN public.groups g ON g.series_id = s.id AND g.status = 'active' AND g.deleted_at IS NULL
       WHERE s.school_id = ${quote(schoolId)} AND s.status = 'active' AND s.deleted_at IS NULL ORDER BY s.created_at LIMIT 1;`);

    const { page, close, errors } = await openPage();
    try {
      await signIn(page, instructor.email, instructor.password);
      const main = page.locator('main');
      // [address, what shows once the screen has its data, names of buttons and links that must be absent (a text: the whole name)]
      const screens = [
        ['/dashboard/students', main.getByRole('link', { name: 'Detalii' }).first(), [/Adaugă Cursant/, 'Arhivează']],
        [`/dashboard/students/${studentId}?tab=enrollments`, main.getByRole('heading', { name: 'Servicii (1)' }), ['Adaugă serviciu', 'Retragere', 'Editează', 'Șterge']],
        [`/dashboard/students/${studentId}?tab=payments`, main.getByText('Fără plăți', { exact: true }), ['Crează Structură de Plată', 'Înregistrează plata']],
        [`/dashboard/payments/${invoiceId}`, main.getByRole('button', { name: 'Chitanță' }).first(), ['Anulează', 'Înregistrează plata']],
        ['/dashboard/payments', main.getByRole('link', { name: 'Detalii' }).first(), ['Factură nouă']],
        ['/dashboard/series', main.getByRole('link', { name: 'Vizualizează' }).first(), [/Creează Serie Nouă/, 'Arhivează']],
        [`/dashboard/series/${seriesId}`, main.getByRole('heading', { name: 'Detalii Serie' }), ['Editează', 'Arhivează', /Adaugă Grupă/, 'Finalizează']],
        ['/dashboard/settings', main.getByTestId('settings-admin-only'), ['Utilizatori', 'Servicii', 'Tarife Plată', 'Confidențialitate']],
        // The pages of a form the backend would refuse say so instead of showing the form.
        ...['/dashboard/students/new', `/dashboard/students/${studentId}/edit`, '/dashboard/payments/new', '/dashboard/series/new', `/dashboard/series/${seriesId}/groups/new`].map(
          (address) => [address, main.getByTestId('office-work-only'), [/Salvează/, /Creează/, /Adaugă/], 'no fields']
        )
      ];
      for (const [address, shown, absent, noFields] of screens) {
        await page.goto(`${baseUrl}${address}`);
        await shown.waitFor();
        for (const name of absent) {
          const named = { name, exact: typeof name === 'string' };
          const offered = (await main.getByRole('button', named).count()) + (await main.getByRole('link', named).count());
          assert.equal(offered, 0, `${address} offers "${name}"`);
        }
        if (noFields) assert.equal(await main.locator('input, textarea, select').count(), 0, `${address} shows a form`);
      }

      // Documents are an instructor's work: one is made and stored.
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=documents`);
      const general = main.getByRole('region', { name: 'Documente Generale' });
      await general.getByRole('button', { name: 'Generează', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Generează Document General' });
      await Promise.all([
        page.waitForEvent('download', { timeout: 60000 }),
        dialog.getByRole('listitem', { name: 'Acord Prelucrare Date' }).getByRole('button').click()
      ]);
      await dialog.waitFor({ state: 'detached' });
      const [[stored, byInstructor]] = sqlRows(`
        SELECT count(*), count(*) FILTER (WHERE u.email = ${quote(instructor.email)})
          FROM public.student_documents d LEFT JOIN public.users u ON u.id = d.generated_by
         WHERE d.student_id = ${quote(studentId)} AND d.deleted_at IS NULL;`);
      assert.deepEqual([stored, byInstructor], ['1', '1']);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
