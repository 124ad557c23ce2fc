// End to end: the students list on the demo school — search, status filter, sorting, badges,
// highlights, archive — checked against the rows in the database.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, signIn } from './session.mjs';
import { baseUrl, demoSchool, parseRon, runSql, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const fold = (text) => text.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
const nameCollator = new Intl.Collator('ro', { sensitivity: 'base' });

function liveStudents(schoolId) {
  return sqlRows(`
    SELECT id, first_name, last_name, status, coalesce(enrollment_date::text, '')
      FROM public.students WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL
     ORDER BY created_at DESC, id;`).map(([id, first, last, status, date]) => ({ id, first, last, status, date }));
}

async function openList(page) {
  await page.getByRole('navigation', { name: 'Meniu principal' }).getByRole('link', { name: 'Cursanți' }).click();
  await page.waitForURL(`${baseUrl}/dashboard/students`);
  await page.getByTestId('students-footer').waitFor();
}

const footer = (page) => page.getByTestId('students-footer').innerText();
const search = (page) => page.getByLabel('Căutare');
const shownNames = (page) => page.locator('tbody tr td:first-child > div:first-child').allInnerTexts();

describe('students list', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  it('searches with and without diacritics, filters by status and sorts', async () => {
    const students = liveStudents(schoolId);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await openList(page);
      await page.getByRole('heading', { name: 'Cursanți', exact: true }).waitFor();
      await page.getByText('Gestionează lista de cursanți').waitFor();
      assert.equal(await footer(page), `${students.length} de cursanți`);

      // A name with diacritics is found as written (any case, either order, extra spaces) and
      // not when they are left out.
      const marked = students.find((s) => fold(`${s.first} ${s.last}`) !== `${s.first} ${s.last}`);
      assert.ok(marked, 'the demo has a name with diacritics');
      const full = `${marked.first} ${marked.last}`;
      const sameName = students.filter((s) => `${s.first} ${s.last}` === full).length;
      await search(page).fill(`  ${marked.last.toUpperCase()}   ${marked.first.toLowerCase()} `);
      assert.deepEqual(await shownNames(page), Array(sameName).fill(full));
      assert.equal(await footer(page), `Afișare ${sameName === 1 ? '1 cursant' : `${sameName} cursanți`} din ${students.length}`);
      await search(page).fill(fold(full).toLowerCase());
      await page.getByRole('heading', { name: 'Nu s-au găsit cursanți' }).waitFor();
      await page.getByText('Încearcă să modifici filtrele de căutare').waitFor();

      // Status "Retras" alone shows the withdrawn students.
      await search(page).fill('');
      await page.getByLabel('Status').selectOption({ label: 'Retras' });
      const withdrawn = students.filter((s) => s.status === 'withdrawn');
      assert.ok(withdrawn.length > 0);
      assert.equal(await footer(page), `Afișare ${withdrawn.length === 1 ? '1 cursant' : `${withdrawn.length} cursanți`} din ${students.length}`);
      assert.deepEqual(new Set(await page.locator('tbody tr td:nth-child(8)').allInnerTexts()), new Set(['Retras']));
      await page.getByLabel('Status').selectOption({ label: 'Toți' });
      assert.equal(await footer(page), `${students.length} de cursanți`);

      // Sorting by name: Romanian collation without case or accents, stable, then reversed.
      const header = page.getByRole('columnheader', { name: /Nume Complet/ });
      assert.equal(await header.getAttribute('aria-sort'), 'none');
      await header.getByRole('button').click();
      assert.equal(await header.getAttribute('aria-sort'), 'ascending');
      const byName = students
        .map((s, index) => ({ s, index }))
        .sort((a, b) => nameCollator.compare(a.s.first, b.s.first) || nameCollator.compare(a.s.last, b.s.last) || a.index - b.index)
        .map(({ s }) => `${s.first} ${s.last}`);
      assert.deepEqual((await shownNames(page)).slice(0, 10), byName.slice(0, 10));
      await header.getByRole('button').click();
      assert.equal(await header.getAttribute('aria-sort'), 'descending');
      assert.equal((await shownNames(page))[0], byName.at(-1));

      // By enrolment date: ISO texts, oldest first.
      const dateHeader = page.getByRole('columnheader', { name: /Data Înscriere/ });
      await dateHeader.getByRole('button').click();
      assert.equal(await header.getAttribute('aria-sort'), 'none');
      const oldest = [...students].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0))[0];
      assert.equal((await shownNames(page))[0], `${oldest.first} ${oldest.last}`);

      // Sorting and filtering together: the filter keeps the sorted order.
      await search(page).fill('pop');
      const filteredDates = await page.locator('tbody tr td:nth-child(7)').allInnerTexts();
      const iso = filteredDates.map((d) => d.split('.').reverse().join('-'));
      assert.deepEqual(iso, [...iso].sort());
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('shows payment badges and tints rows with papers about to expire', async () => {
    const today = todayInBucharest();
    const [[overdueId, overdueName]] = sqlRows(`
      SELECT st.id, st.first_name || ' ' || st.last_name
        FROM public.payment_schedule ps
        JOIN public.student_invoices si ON si.id = ps.student_invoice_id AND si.deleted_at IS NULL
        JOIN public.students st ON st.id = si.student_id AND st.deleted_at IS NULL
       WHERE ps.school_id = ${quote(schoolId)} AND ps.deleted_at IS NULL AND ps.status IN ('pending', 'overdue')
         AND ps.paid_amount < ps.amount AND ps.due_date < ${quote(today)}
       ORDER BY st.created_at DESC, st.id LIMIT 1;`);
    const unpaid = sqlRows(`
      SELECT ps.installment_number FROM public.payment_schedule ps
        JOIN public.student_invoices si ON si.id = ps.student_invoice_id AND si.deleted_at IS NULL
       WHERE si.student_id = ${quote(overdueId)} AND ps.deleted_at IS NULL AND ps.status IN ('pending', 'overdue')
         AND ps.paid_amount < ps.amount AND ps.due_date <= (${quote(today)}::date + 7)
       ORDER BY ps.due_date;`).map(([n]) => `Rata #${n}:`);
    const expiring = sqlRows(`
      SELECT first_name || ' ' || last_name,
             coalesce(least(id_expiry_date, medical_certificate_valid_until, criminal_record_valid_until) <= ${quote(today)}::date + 30, false)
        FROM public.students WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL;`);
    const tinted = expiring.find(([, soon]) => soon === 't');
    const plain = expiring.find(([, soon]) => soon === 'f');
    assert.ok(tinted && plain, 'the demo has both kinds of rows');

    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await openList(page);
      await search(page).fill(overdueName);
      const row = page.locator('tbody tr').filter({ hasText: overdueName }).first();
      const badge = row.getByTestId('payment-badge');
      await badge.waitFor();
      assert.equal(await badge.innerText(), 'lei');
      assert.equal(await badge.getAttribute('data-level'), 'overdue');
      assert.match(await badge.getAttribute('class'), /bg-red-600/);
      const lines = (await badge.getAttribute('title')).split('\n');
      assert.deepEqual(lines.map((line) => line.split(' ').slice(0, 2).join(' ')), unpaid);
      assert.match(lines[0], /^Rata #\d+: [\d.]+,\d{2} RON — scadentă \d{2}\.\d{2}\.\d{4}$/);

      for (const [name, soon] of [tinted, plain]) {
        await search(page).fill(name);
        const tint = await page.locator('tbody tr').filter({ hasText: name }).first().getAttribute('data-expiring');
        assert.equal(tint, soon === 't' ? 'true' : null, name);
      }

      // A click on a row opens the student's file.
      await search(page).fill(overdueName);
      await page.locator('tbody tr').filter({ hasText: overdueName }).first().locator('td').nth(3).click();
      await page.waitForURL(`${baseUrl}/dashboard/students/${overdueId}`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('reports a failed load and a failed archive in Romanian, and recovers', async () => {
    const last = `Eșuatescu${Date.now().toString(36)}`;
    runSql(`
      WITH s AS (
        INSERT INTO public.students (school_id, first_name, last_name) VALUES (${quote(schoolId)}, 'Dana', ${quote(last)}) RETURNING id)
      INSERT INTO public.student_enrollments (school_id, student_id, category_id)
      SELECT ${quote(schoolId)}, s.id, c.id FROM s,
             (SELECT id FROM public.categories WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL ORDER BY id LIMIT 1) c;`);
    const { page, context, close } = await openPage();
    const studentsTable = (url) => new URL(url).pathname === '/rest/v1/students';
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      // The list cannot be read: a red box says so, never an empty list.
      await context.route(studentsTable, (route) => (route.request().method() === 'GET' ? route.abort('internetdisconnected') : route.fallback()));
      await page.getByRole('navigation', { name: 'Meniu principal' }).getByRole('link', { name: 'Cursanți' }).click();
      const box = page.getByRole('alert').filter({ hasText: 'Eroare la încărcarea cursanților' });
      await box.getByText('Conexiune indisponibilă. Verificați internetul și reîncercați.').waitFor();
      assert.equal(await page.getByText('Nu există cursanți').count(), 0);
      await context.unroute(studentsTable);
      await box.getByRole('button', { name: 'Reîncearcă' }).click();
      await page.getByTestId('students-footer').waitFor();
      assert.equal(await box.count(), 0);

      // The student row refuses the archive after the enrolments went: an error toast, the
      // student stays listed and its button works again.
      await context.route(studentsTable, (route) =>
        route.request().method() === 'PATCH'
          ? route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ code: 'XX000', message: 'internal' }) })
          : route.fallback()
      );
      await search(page).fill(last);
      const button = page.locator('tbody tr').filter({ hasText: last }).getByRole('button', { name: 'Arhivează' });
      await button.click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Arhivează' }).click();
      await page.getByText('Eroare la arhivarea cursantului').waitFor();
      assert.equal(await button.isEnabled(), true);
      const [[liveEnrollments, studentLive]] = sqlRows(`
        SELECT (SELECT count(*) FROM public.student_enrollments e JOIN public.students s ON s.id = e.student_id
                 WHERE s.last_name = ${quote(last)} AND e.deleted_at IS NULL),
               (SELECT deleted_at IS NULL FROM public.students WHERE last_name = ${quote(last)});`);
      assert.deepEqual([liveEnrollments, studentLive], ['0', 't']);

      // Again, with the backend answering: only the student row is left to archive.
      await context.unroute(studentsTable);
      await button.click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Arhivează' }).click();
      await page.getByText('Cursantul a fost arhivat').waitFor();
      assert.equal(await page.locator('tbody tr').filter({ hasText: last }).count(), 0);
    } finally {
      await close();
    }
  });

  it('archives a student: gone from the list and the student count, while the money owed still counts', async () => {
    const today = todayInBucharest();
    const tag = Date.now().toString(36);
    const first = 'Arhivat';
    const last = `Testescu${tag}`;
    // A student with a live enrolment and an overdue instalment of 333.33.
    runSql(`
      WITH s AS (
        INSERT INTO public.students (school_id, first_name, last_name, status)
        VALUES (${quote(schoolId)}, ${quote(first)}, ${quote(last)}, 'active') RETURNING id),
      e AS (
        INSERT INTO public.student_enrollments (school_id, student_id, category_id)
        SELECT ${quote(schoolId)}, s.id, c.id FROM s,
               (SELECT id FROM public.categories WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL ORDER BY id LIMIT 1) c
        RETURNING id, student_id),
      i AS (
        INSERT INTO public.student_invoices (school_id, student_id, enrollment_id, invoice_number, invoice_date, base_price, total_price)
        SELECT ${quote(schoolId)}, e.student_id, e.id, ${quote(`T-${tag}`)}, ${quote(today)}::date - 40, 333.33, 333.33 FROM e
        RETURNING id)
      INSERT INTO public.payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date, paid_amount, status)
      SELECT ${quote(schoolId)}, i.id, 1, 333.33, ${quote(today)}::date - 10, 0, 'pending' FROM i;`);
    const [[studentId]] = sqlRows(`SELECT id FROM public.students WHERE last_name = ${quote(last)};`);
    const students = liveStudents(schoolId);

    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const totalBefore = Number(await page.getByTestId('stat-total-students').innerText());
      const overdueBefore = await page.getByTestId('stat-overdue-payments').innerText();
      await openList(page);
      assert.equal(await footer(page), `${students.length} de cursanți`);

      await search(page).fill(last);
      const row = page.locator('tbody tr').filter({ hasText: last });
      await row.getByRole('button', { name: 'Arhivează' }).click();
      const dialog = page.getByRole('alertdialog');
      await dialog.getByRole('heading', { name: 'Arhivare cursant' }).waitFor();
      assert.equal(
        await dialog.locator('#confirm-dialog-message').innerText(),
        `Arhivați cursantul ${first} ${last}?\nNu va mai apărea în listă și în rapoarte; datele rămân păstrate.`
      );
      // Declining changes nothing.
      await dialog.getByRole('button', { name: 'Renunță' }).click();
      assert.equal(await row.count(), 1);

      await row.getByRole('button', { name: 'Arhivează' }).click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Arhivează' }).click();
      await page.getByText('Cursantul a fost arhivat').waitFor();
      await page.getByRole('heading', { name: 'Nu s-au găsit cursanți' }).waitFor();
      await search(page).fill('');
      assert.equal(await footer(page), `${students.length - 1} de cursanți`);

      const [[studentArchived, enrollmentsLeft, audits]] = sqlRows(`
        SELECT (SELECT deleted_at IS NOT NULL FROM public.students WHERE id = ${quote(studentId)}),
               (SELECT count(*) FROM public.student_enrollments WHERE student_id = ${quote(studentId)} AND deleted_at IS NULL),
               (SELECT count(*) FROM public.audit_logs a JOIN public.student_enrollments e ON e.id = a.record_id
                 WHERE e.student_id = ${quote(studentId)} AND a.table_name = 'student_enrollments' AND a.action = 'delete');`);
      assert.deepEqual([studentArchived, enrollmentsLeft, audits], ['t', '0', '1']);

      // The home page reads afresh: one student fewer, but the invoices and the debt of an
      // archived student stay in the school's money figures.
      await page.getByRole('navigation', { name: 'Meniu principal' }).getByRole('link', { name: 'Panou Principal' }).click();
      await page.getByTestId('stat-total-students').filter({ hasText: String(totalBefore - 1) }).waitFor();
      const overdueAfter = await page.getByTestId('stat-overdue-payments').innerText();
      const toBani = (text) => Math.round(parseRon(text) * 100);
      assert.equal(toBani(overdueAfter), toBani(overdueBefore));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
