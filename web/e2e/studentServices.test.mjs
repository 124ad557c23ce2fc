// End to end: the services tab of the student file on the demo school — a second service added
// with its invoice (and listed by the documents tab), withdrawn with its preview and restored; an
// enrolment into a group another page has just filled, which opens the series' next group — and
// the group history tab.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { openPage, signIn } from './session.mjs';
import { baseUrl, demoSchool, runSql, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const bani = (value) => Math.round(Number(value) * 100);

describe('student file: services and group history', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  it('adds a service with its invoice, withdraws it and restores it', async () => {
    const studentId = randomUUID();
    const today = todayInBucharest();
    runSql(`
      INSERT INTO public.students (id, school_id, first_name, last_name, category_id, enrollment_date, status)
      VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Ionel', 'Servicii', 'd0000000-0000-4000-8000-000000000101', ${quote(today)}, 'active');
      INSERT INTO public.student_enrollments (school_id, student_id, category_id, enrollment_date, status)
      VALUES (${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000101', ${quote(today)}, 'active');`);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      // The documents tab is seen first, so it holds the list of enrolments before the change.
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=documents`);
      await page.getByRole('region', { name: 'Categoria B - Curs Complet' }).waitFor();
      await page.getByRole('tab', { name: 'Servicii' }).click();
      await page.getByRole('heading', { name: 'Servicii (1)' }).waitFor();
      assert.equal(await page.getByTestId('header-categories').innerText(), 'B');

      // A second service in another category, with the default preset.
      await page.getByRole('button', { name: 'Adaugă serviciu' }).click();
      await page.getByRole('heading', { name: 'Adaugă serviciu nou' }).waitFor();
      const form = page.getByRole('form', { name: 'Formular serviciu' });
      await form.locator('#enrollment-category').selectOption({ label: 'C - Curs Camion (4200 RON)' });
      await form.getByText('Preț final:').waitFor();
      await form.getByRole('button', { name: 'Adaugă înscriere' }).click();
      await page.getByRole('heading', { name: 'Servicii (2)' }).waitFor();
      const card = page.getByRole('article', { name: 'Serviciu C' });
      await card.waitFor();
      // Both services started today: either order.
      await page.getByTestId('header-categories').getByText(/^(B, C|C, B)$/).waitFor();

      // The documents tab lists the new service with its own group.
      await page.getByRole('tab', { name: 'Documente' }).click();
      await page.getByRole('region', { name: 'Categoria C - Curs Camion' }).getByText('Niciun document generat').waitFor();
      await page.getByRole('region', { name: 'Categoria B - Curs Complet' }).waitFor();
      await page.getByRole('tab', { name: 'Servicii' }).click();

      const [enrollmentId] = sqlRows(`
        SELECT e.id FROM public.student_enrollments e JOIN public.categories c ON c.id = e.category_id
         WHERE e.student_id = ${quote(studentId)} AND c.code = 'C' AND e.deleted_at IS NULL;`)[0];
      const [invoiceId, total] = sqlRows(`
        SELECT id, total_price FROM public.student_invoices WHERE enrollment_id = ${quote(enrollmentId)} AND deleted_at IS NULL;`)[0];
      assert.equal(bani(total), 420000);
      const [sum] = sqlRows(`SELECT sum(amount) FROM public.payment_schedule WHERE student_invoice_id = ${quote(invoiceId)};`)[0];
      assert.equal(bani(sum), 420000);

      // The edit form shows the price of this enrolment's own invoice.
      await card.getByRole('button', { name: 'Editează' }).click();
      await page.getByRole('heading', { name: 'Editează serviciu' }).waitFor();
      await page.getByText('Total: 4.200,00 RON').waitFor();
      await page.getByRole('form', { name: 'Formular serviciu' }).getByRole('button', { name: 'Anulează' }).click();

      // Withdrawal: the preview, a reason, and the toast with the cancelled total.
      await card.getByRole('button', { name: 'Retragere' }).click();
      const dialog = page.getByRole('dialog', { name: 'Retragere de la curs' });
      await dialog.getByTestId('withdrawal-preview').getByText('Se anulează: 4.200,00 RON').waitFor();
      const confirmButton = dialog.getByRole('button', { name: 'Confirmă retragerea' });
      await dialog.getByLabel('Motivul retragerii').fill('   ');
      assert.equal(await confirmButton.isDisabled(), true);
      await dialog.getByLabel('Motivul retragerii').fill('Mutat în alt oraș');
      await confirmButton.click();
      await page.getByText('Înscrierea a fost retrasă. S-au anulat 4.200,00 lei.').waitFor();
      await card.getByText('Retras', { exact: true }).waitFor();
      assert.deepEqual(sqlRows(`SELECT status FROM public.student_enrollments WHERE id = ${quote(enrollmentId)};`)[0], ['withdrawn']);

      // Undo through the shared confirmation dialog.
      await card.getByRole('button', { name: 'Anulează retragerea' }).click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Anulează retragerea' }).click();
      await page.getByText('Retragerea a fost anulată').waitFor();
      await card.getByRole('button', { name: 'Retragere' }).waitFor();
      assert.deepEqual(sqlRows(`SELECT status FROM public.student_enrollments WHERE id = ${quote(enrollmentId)};`)[0], ['active']);
      const [open] = sqlRows(`SELECT count(*) FROM public.payment_schedule WHERE student_invoice_id = ${quote(invoiceId)} AND status = 'cancelled';`)[0];
      assert.equal(Number(open), 0);

      // The payments tab was told: it shows the new invoice.
      await page.getByRole('tab', { name: 'Plăți' }).click();
      await page.getByRole('article', { name: /^Factură / }).waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
      runSql(`UPDATE public.students SET deleted_at = now() WHERE id = ${quote(studentId)};`);
    }
  });

  it('enrols one more into a group another page has just filled: a new group opens', async () => {
    const tag = randomUUID().slice(0, 8);
    const [seriesId, waitingId, fillerId] = [randomUUID(), randomUUID(), randomUUID()];
    const today = todayInBucharest();
    runSql(`
      INSERT INTO public.series (id, school_id, name, start_date, category, status)
      VALUES (${quote(seriesId)}, ${quote(schoolId)}, ${quote(`Serie plină ${tag}`)}, ${quote(today)}, 'C', 'active');
      -- The series' first group, opened with it, gets a single place.
      UPDATE public.groups SET max_capacity = 1 WHERE series_id = ${quote(seriesId)};
      INSERT INTO public.students (id, school_id, first_name, last_name, enrollment_date, status)
      VALUES (${quote(waitingId)}, ${quote(schoolId)}, 'Ana', ${quote(`Așteaptă ${tag}`)}, ${quote(today)}, 'active'),
             (${quote(fillerId)}, ${quote(schoolId)}, 'Dan', ${quote(`Umple ${tag}`)}, ${quote(today)}, 'active');`);
    const [[groupId]] = sqlRows(`SELECT id FROM public.groups WHERE series_id = ${quote(seriesId)};`);
    const { page, context, close, errors } = await openPage();
    /** Opens the enrolment form of a student and chooses the series; its only group is then chosen by itself. */
    const startEnrolment = async (tab, studentId) => {
      await tab.goto(`${baseUrl}/dashboard/students/${studentId}?tab=enrollments`);
      await tab.getByRole('heading', { name: 'Servicii (0)' }).waitFor();
      await tab.getByRole('button', { name: 'Adaugă serviciu' }).click();
      const form = tab.getByRole('form', { name: 'Formular serviciu' });
      await form.locator('#enrollment-category').selectOption({ label: 'C - Curs Camion (4200 RON)' });
      await form.locator('#enrollment-series').selectOption({ label: `Serie plină ${tag} (C)` });
      await form.locator('#enrollment-group').getByRole('option', { name: 'Grupa 1 (0/1)' }).waitFor({ state: 'attached' });
      assert.equal(await form.locator('#enrollment-group').inputValue(), groupId);
      return form;
    };
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      // The first page has its form open on the group's last place...
      const waitingForm = await startEnrolment(page, waitingId);

      // ...when a second page of the same office takes that place.
      const other = await context.newPage();
      other.on('pageerror', (error) => errors.push(error.message));
      const fillerForm = await startEnrolment(other, fillerId);
      await fillerForm.getByRole('button', { name: 'Adaugă înscriere' }).click();
      await other.getByRole('heading', { name: 'Servicii (1)' }).waitFor();
      await other.getByRole('article', { name: 'Serviciu C' }).getByText(`Grupa 1 (Serie plină ${tag})`).waitFor();
      await other.close();

      // The first page saves into the now full group: the series' next group opens and takes it.
      await waitingForm.getByRole('button', { name: 'Adaugă înscriere' }).click();
      await page.getByText('Grupa 2 a fost creată automat').waitFor();
      await page.getByRole('heading', { name: 'Servicii (1)' }).waitFor();
      await page.getByRole('article', { name: 'Serviciu C' }).getByText(`Grupa 2 (Serie plină ${tag})`).waitFor();

      const groups = sqlRows(`
        SELECT g.group_number, count(e.id) FROM public.groups g
          LEFT JOIN public.student_enrollments e ON e.group_id = g.id AND e.deleted_at IS NULL
         WHERE g.series_id = ${quote(seriesId)} AND g.deleted_at IS NULL GROUP BY g.group_number ORDER BY g.group_number;`);
      assert.deepEqual(groups, [['1', '1'], ['2', '1']]);
      const [placed] = sqlRows(`
        SELECT g.group_number FROM public.student_enrollments e JOIN public.groups g ON g.id = e.group_id
         WHERE e.student_id = ${quote(waitingId)} AND e.deleted_at IS NULL;`);
      assert.deepEqual(placed, ['2']);
      assert.deepEqual(errors, []);
    } finally {
      await close();
      runSql(`
        UPDATE public.students SET deleted_at = now() WHERE id IN (${quote(waitingId)}, ${quote(fillerId)});
        UPDATE public.series SET status = 'archived' WHERE id = ${quote(seriesId)};`);
    }
  });

  it('shows the group history as a timeline', async () => {
    const [studentId, groupName, seriesName] = sqlRows(`
      SELECT h.student_id, g.name, s.name FROM public.student_group_history h
        JOIN public.groups g ON g.id = h.group_id JOIN public.series s ON s.id = g.series_id
        JOIN public.students st ON st.id = h.student_id AND st.deleted_at IS NULL
       WHERE h.school_id = ${quote(schoolId)} AND h.left_at IS NULL ORDER BY h.assigned_at DESC LIMIT 1;`)[0];
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/students/${studentId}`);
      await page.getByRole('tab', { name: 'Istoric Grupe' }).click();
      await page.waitForURL(/tab=history/);
      const timeline = page.getByRole('list', { name: 'Istoric Grupe' });
      await timeline.getByText('Grupă curentă:').first().waitFor();
      await timeline.getByRole('link', { name: seriesName }).first().waitFor();
      assert.match(await timeline.innerText(), new RegExp(groupName));
      // The chosen tab is kept by the back button and by a reload.
      const historyTab = page.getByRole('tab', { name: 'Istoric Grupe' });
      await page.getByRole('navigation', { name: 'Breadcrumb' }).getByRole('link', { name: 'Cursanți' }).click();
      await page.waitForURL(`${baseUrl}/dashboard/students`);
      await page.goBack();
      await timeline.getByText('Grupă curentă:').first().waitFor();
      assert.equal(await historyTab.getAttribute('aria-selected'), 'true');
      await page.reload();
      await timeline.getByText('Grupă curentă:').first().waitFor();
      assert.equal(await historyTab.getAttribute('aria-selected'), 'true');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
