// End to end: the home page's figures against SQL sums over the same data, on the demo school and
// on the generated school of 5,000 students (more than 1,000 invoices and instalments).
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, signIn } from './session.mjs';
import { backendCommand, baseUrl, parseRon, schoolOfLogin, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;

/** The figures of a school worked out in SQL, independently of the interface (the money of
 * archived students still counts; only the student counts leave them out). */
function expectedFigures(schoolId, today) {
  const [[total, active]] = sqlRows(`
    SELECT count(*), count(*) FILTER (WHERE status = 'active')
      FROM public.students WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL;`);
  const [[overdue, invoices]] = sqlRows(`
    SELECT coalesce(sum(ps.amount - ps.paid_amount) FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date < ${quote(today)}), 0),
           count(DISTINCT si.id)
      FROM public.payment_schedule ps
      JOIN public.student_invoices si ON si.id = ps.student_invoice_id AND si.deleted_at IS NULL
     WHERE ps.school_id = ${quote(schoolId)} AND ps.deleted_at IS NULL AND ps.status <> 'cancelled';`);
  const recent = sqlRows(`
    SELECT first_name || ' ' || last_name FROM public.students
     WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL
     ORDER BY created_at DESC, id LIMIT 5;`).map(([name]) => name);
  return { total: Number(total), active: Number(active), overdue: Number(overdue), invoices: Number(invoices), recent };
}

async function shownFigures(page) {
  await page.getByTestId('stat-total-students').waitFor();
  return {
    total: Number(await page.getByTestId('stat-total-students').innerText()),
    active: Number(await page.getByTestId('stat-active-students').innerText()),
    overdueText: await page.getByTestId('stat-overdue-payments').innerText()
  };
}

describe('dashboard home', () => {
  let demo;
  before(() => {
    demo = backendCommand('demo');
  });

  it('shows the demo school figures as SQL sums them, and keeps them 5 minutes', async () => {
    const { page, close, errors } = await openPage();
    try {
      const totalsCalls = [];
      page.on('request', (request) => {
        if (request.url().includes('/rpc/get_school_payment_totals')) totalsCalls.push(request.url());
      });
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.getByRole('heading', { name: 'Panou Principal' }).waitFor();
      await page.getByText('Bine ai venit în sistemul de management').waitFor();
      const shown = await shownFigures(page);
      const expected = expectedFigures(schoolOfLogin(demo.DEMO_LOGIN), todayInBucharest());
      assert.ok(expected.total >= 50 && expected.overdue > 0, 'the demo school has students and overdue money');
      assert.equal(shown.total, expected.total);
      assert.equal(shown.active, expected.active);
      assert.match(shown.overdueText, /^[\d.]+,\d{2} RON$/);
      assert.equal(parseRon(shown.overdueText), expected.overdue);

      const section = page.locator('section').filter({ has: page.getByRole('heading', { name: 'Cursanți Recenti' }) });
      const rows = section.locator('tbody tr');
      assert.deepEqual(await rows.locator('td:first-child').allInnerTexts(), expected.recent);
      for (const cells of await rows.evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.innerText.trim())))) {
        assert.match(cells[1], /^(\d{2}\.\d{2}\.\d{4}|-)$/);
        assert.ok(['Activ', 'În așteptare', 'Finalizat', 'Suspendat', 'Retras'].includes(cells[2]), cells[2]);
      }

      // Within 5 minutes the figures come from memory.
      const nav = page.getByRole('navigation', { name: 'Meniu principal' });
      await nav.getByRole('link', { name: 'Cursanți' }).click();
      await page.getByRole('heading', { name: 'Cursanți', exact: true }).waitFor();
      await nav.getByRole('link', { name: 'Panou Principal' }).click();
      await page.getByTestId('stat-total-students').waitFor();
      assert.equal(totalsCalls.length, 1);

      await section.getByRole('link', { name: 'Vezi toți cursanții →' }).click();
      await page.waitForURL(`${baseUrl}/dashboard/students`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('counts every invoice of a school with more than 1,000 of them', async () => {
    const fixture = backendCommand('fixture', 'large');
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, fixture.FIXTURE_LOGIN, fixture.FIXTURE_PASSWORD);
      const shown = await shownFigures(page);
      const expected = expectedFigures(fixture.FIXTURE_SCHOOL_ID ?? schoolOfLogin(fixture.FIXTURE_LOGIN), todayInBucharest());
      assert.ok(expected.invoices > 1000 && expected.total > 1000, `a large school (${expected.invoices} invoices)`);
      assert.equal(shown.total, expected.total);
      assert.equal(shown.active, expected.active);
      assert.equal(parseRon(shown.overdueText), expected.overdue);
      assert.deepEqual(await page.locator('section tbody tr td:first-child').allInnerTexts(), expected.recent);

      // The students list reads all of them too, past the backend's 1,000-row answers.
      await page.getByRole('navigation', { name: 'Meniu principal' }).getByRole('link', { name: 'Cursanți' }).click();
      await page.getByTestId('students-footer').filter({ hasText: new RegExp(`^${expected.total} (de )?cursanți$`) }).waitFor({ timeout: 60000 });
      // Rows are drawn a slice at a time: scrolling down brings the next ones.
      const drawn = await page.locator('tbody tr').count();
      assert.ok(drawn > 0 && drawn < expected.total);
      await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
      await page.waitForFunction((n) => document.querySelectorAll('tbody tr').length > n, drawn);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
