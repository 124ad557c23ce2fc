// End to end: the series-and-group part of the enrolment form on the demo school — its texts
// without a service, without series and when the series cannot be read; a full group chosen on
// purpose, with the warning, whose save opens the series' next group; an enrolment whose series
// was archived keeps showing it, and the archived series opens read-only; the services tab opened
// by its address shows no stale error; recording a payment says so.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { openPage, signIn } from './session.mjs';
import { baseUrl, demoSchool, runSql, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const serviceC = 'C - Curs Camion (4200 RON)';

describe('enrolment form: series and groups', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  /** A student of the demo school with no enrolment; answers its id. */
  const newStudent = (lastName) => {
    const id = randomUUID();
    runSql(`
      INSERT INTO public.students (id, school_id, first_name, last_name, enrollment_date, status)
      VALUES (${quote(id)}, ${quote(schoolId)}, 'Test', ${quote(lastName)}, ${quote(todayInBucharest())}, 'active');`);
    return id;
  };

  /** A C series whose first group has `capacity` places, `filled` of them taken; answers its and the group's ids. */
  const fullSeries = (name, capacity, filled) => {
    const seriesId = randomUUID();
    runSql(`
      INSERT INTO public.series (id, school_id, name, start_date, category, status)
      VALUES (${quote(seriesId)}, ${quote(schoolId)}, ${quote(name)}, ${quote(todayInBucharest())}, 'C', 'active');
      UPDATE public.groups SET max_capacity = ${capacity} WHERE series_id = ${quote(seriesId)};`);
    const [[groupId]] = sqlRows(`SELECT id FROM public.groups WHERE series_id = ${quote(seriesId)};`);
    for (let k = 0; k < filled; k += 1) {
      const student = newStudent(`${name} ${k}`);
      runSql(`
        INSERT INTO public.student_enrollments (school_id, student_id, category_id, enrollment_date, status, group_id)
        SELECT ${quote(schoolId)}, ${quote(student)}, id, ${quote(todayInBucharest())}, 'active', ${quote(groupId)}
          FROM public.categories WHERE school_id = ${quote(schoolId)} AND code = 'C' LIMIT 1;`);
    }
    return { seriesId, groupId };
  };

  it('tells what is missing, lets a full group be chosen with a warning and opens the next group on save', async () => {
    const tag = randomUUID().slice(0, 8);
    const studentId = newStudent(`Plin ${tag}`);
    const { seriesId } = fullSeries(`Serie plină ${tag}`, 1, 1);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      // Opened by its address: the tab loads before the tenant is known, and no error stays behind.
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=enrollments`);
      await page.getByRole('heading', { name: 'Servicii (0)' }).waitFor();
      assert.equal(await page.getByText('ID-ul școlii lipsește.').count(), 0);

      await page.getByRole('button', { name: 'Adaugă serviciu' }).click();
      const form = page.getByRole('form', { name: 'Formular serviciu' });
      await form.getByText('Selectează mai întâi categoria', { exact: true }).waitFor();
      assert.equal(await form.locator('#enrollment-series').count(), 0);

      // A service without any active series says so and leads to a new one.
      await form.locator('#enrollment-category').selectOption({ label: 'BE - Curs Remorcă (1500 RON)' });
      await form.getByText('Nu există serii active pentru categoria BE.').waitFor();
      assert.equal(await form.getByRole('link', { name: 'Creează o serie nouă' }).getAttribute('href'), '/dashboard/series/new');

      // A series read that fails is told apart from "no series".
      await page.route(/\/rest\/v1\/series\?/, (route) => route.abort());
      await form.locator('#enrollment-category').selectOption({ label: 'A - Curs Motocicletă (2200 RON)' });
      await form.getByText('Nu s-au putut încărca seriile').waitFor();
      await page.unroute(/\/rest\/v1\/series\?/);

      // The options carry the category; the full group can be chosen, with the warning.
      await form.locator('#enrollment-category').selectOption({ label: serviceC });
      await form.locator('#enrollment-series').selectOption({ label: `Serie plină ${tag} (C)` });
      const group = form.locator('#enrollment-group');
      await group.getByRole('option', { name: 'Grupa 1 (1/1) (plin)' }).waitFor({ state: 'attached' });
      assert.equal(await group.inputValue(), '');
      await group.selectOption({ label: 'Grupa 1 (1/1) (plin)' });
      const warning = form.getByRole('status').filter({ hasText: 'Atenție:' });
      await warning.getByText('Această grupă a atins capacitatea maximă (1/1 cursanți).', { exact: false }).waitFor();
      await warning.getByText('O grupă nouă va fi creată automat', { exact: false }).waitFor();

      await form.getByRole('button', { name: 'Adaugă înscriere' }).click();
      await page.getByText('Grupa 2 a fost creată automat').waitFor();
      await page.getByRole('article', { name: 'Serviciu C' }).getByText(`Grupa 2 (Serie plină ${tag})`).waitFor();
      const [placed] = sqlRows(`
        SELECT g.group_number FROM public.student_enrollments e JOIN public.groups g ON g.id = e.group_id
         WHERE e.student_id = ${quote(studentId)} AND e.deleted_at IS NULL;`);
      assert.deepEqual(placed, ['2']);
      assert.equal(await page.getByText('ID-ul școlii lipsește.').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
      runSql(`UPDATE public.series SET status = 'archived', deleted_at = now() WHERE id = ${quote(seriesId)};`);
    }
  });

  it('keeps showing an archived series as the enrolment own, and opens it read-only', async () => {
    const tag = randomUUID().slice(0, 8);
    const name = `Serie veche ${tag}`;
    const { seriesId } = fullSeries(name, 30, 1);
    const [[studentId]] = sqlRows(`
      SELECT e.student_id FROM public.student_enrollments e JOIN public.groups g ON g.id = e.group_id
       WHERE g.series_id = ${quote(seriesId)};`);
    // Archived as the series list does it.
    runSql(`UPDATE public.series SET status = 'archived', deleted_at = now() WHERE id = ${quote(seriesId)};`);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=enrollments`);
      const card = page.getByRole('article', { name: 'Serviciu C' });
      await card.getByRole('button', { name: 'Editează' }).click();
      const form = page.getByRole('form', { name: 'Formular serviciu' });
      const series = form.locator('#enrollment-series');
      await series.getByRole('option', { name: `${name} (C) – arhivată` }).waitFor({ state: 'attached' });
      assert.equal(await series.inputValue(), seriesId);
      await form.getByText('Seria acestei înscrieri a fost arhivată.').waitFor();
      await form.locator('#enrollment-group').getByRole('option', { name: 'Grupa 1' }).waitFor({ state: 'attached' });

      await page.goto(`${baseUrl}/dashboard/series/${seriesId}`);
      await page.getByRole('heading', { name, level: 1 }).waitFor();
      await page.getByText('Seria este arhivată: poate fi doar vizualizată.').waitFor();
      await page.getByTestId('group-card').first().waitFor();
      for (const action of ['Editează', 'Arhivează', 'Finalizează']) assert.equal(await page.getByRole('button', { name: action }).count(), 0);
      assert.equal(await page.getByRole('link', { name: '+ Adaugă Grupă' }).count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('confirms a recorded payment', async () => {
    const [invoiceId] = sqlRows(`
      SELECT i.id FROM public.student_invoices i JOIN public.payment_schedule p ON p.student_invoice_id = i.id
       WHERE i.school_id = ${quote(schoolId)} AND i.deleted_at IS NULL AND p.deleted_at IS NULL AND p.status IN ('pending', 'overdue', 'partial')
       ORDER BY i.created_at DESC LIMIT 1;`)[0];
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/payments/${invoiceId}`);
      await page.getByRole('button', { name: 'Înregistrează plata' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'Înregistrează plată' });
      await dialog.locator('#payment-amount').fill('1');
      await dialog.getByRole('button', { name: 'Înregistrează plata' }).click();
      await page.getByText('Plata a fost înregistrată').waitFor();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
