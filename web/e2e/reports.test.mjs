// End to end: the four report pages on the demo school. Each draws its charts with no console
// error, the period filter changes the figures (checked against SQL sums), a failed section
// stays within itself, and each CSV export holds the table's header and as many rows.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openPage, signIn } from './session.mjs';
import { baseUrl, demoSchool, parseRon, registerSchool, runSql, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;

/** The school's money received between two dates (either may be open), summed in SQL. */
function paymentsSum(schoolId, from, to) {
  const [[sum]] = sqlRows(`
    SELECT coalesce(sum(p.amount), 0) FROM public.payments p
     WHERE p.school_id = ${quote(schoolId)} AND p.deleted_at IS NULL AND p.voided_at IS NULL
       ${from ? `AND p.payment_date >= ${quote(from)}` : ''} ${to ? `AND p.payment_date <= ${quote(to)}` : ''};`);
  return Number(sum);
}

function invoicedSum(schoolId, from, to) {
  const [[sum]] = sqlRows(`
    SELECT coalesce(sum(i.total_price), 0) FROM public.student_invoices i
     WHERE i.school_id = ${quote(schoolId)} AND i.deleted_at IS NULL
       ${from ? `AND i.invoice_date >= ${quote(from)}` : ''} ${to ? `AND i.invoice_date <= ${quote(to)}` : ''};`);
  return Number(sum);
}

/** Every console error and uncaught error of the page, from now on. */
function watchConsole(page) {
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(error.message));
  return errors;
}

/** The value of the stat card with this title. */
const card = (page, title) => page.getByText(title, { exact: true }).locator('xpath=following-sibling::p[1]');

/** Waits until the page shows `count` charts, each drawn on its canvas. */
async function chartsDrawn(page, count) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('canvas').length === n && document.querySelectorAll('canvas[data-drawn="true"]').length === n,
    count
  );
}

async function applyPeriod(page, from, to) {
  await page.getByLabel('De la').fill(from);
  await page.getByLabel('Până la').fill(to);
  await page.getByRole('button', { name: 'Aplică' }).click();
}

/** A table's section by its heading. */
const section = (page, heading) => page.locator('section').filter({ has: page.getByRole('heading', { name: heading, exact: true }) });

/** The rows of a section's table, scrolled to its end so that every row is drawn. */
async function tableRows(where) {
  const rows = where.locator('tbody tr');
  for (;;) {
    const drawn = await rows.count();
    const more = where.locator('table + [aria-hidden="true"]');
    if ((await more.count()) === 0) return drawn;
    await more.scrollIntoViewIfNeeded();
    await where.page().waitForFunction(
      ({ el, before }) => el.querySelectorAll('tbody tr').length > before,
      { el: await where.elementHandle(), before: drawn }
    );
  }
}

/** Exports a section's table and answers the CSV's lines with the rows the table shows. */
async function exportTable(page, where, filename) {
  const [download] = await Promise.all([page.waitForEvent('download'), where.getByRole('button', { name: 'Exportă CSV' }).click()]);
  assert.equal(download.suggestedFilename(), filename);
  const text = readFileSync(await download.path(), 'utf8');
  // The byte-order mark first, so that a spreadsheet reads ă, ș and ț as written.
  assert.equal(text.charCodeAt(0), 0xfeff);
  const lines = text.slice(1).split('\n');
  return { lines, shown: await tableRows(where) };
}

describe('report pages', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  it('overview: figures of the period, four charts, and all-time figures once the dates are cleared', async () => {
    const { page, close } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const errors = watchConsole(page);
      await page.goto(`${baseUrl}/dashboard/reports`);
      await page.getByRole('heading', { name: 'Rapoarte' }).waitFor();
      await page.getByText('Analize și rapoarte detaliate').waitFor();
      await chartsDrawn(page, 4);
      const today = todayInBucharest();
      const firstOfMonth = `${today.slice(0, 7)}-01`;
      assert.equal(await page.getByLabel('De la').inputValue(), `01.${today.slice(5, 7)}.${today.slice(0, 4)}`);
      assert.equal(parseRon(await card(page, 'Venituri în Perioadă').innerText()), paymentsSum(schoolId, firstOfMonth, today));
      assert.equal(parseRon(await card(page, 'Facturat în Perioadă').innerText()), invoicedSum(schoolId, firstOfMonth, today));
      for (const title of ['Tendință Înscrieri', 'Venituri pe Lună', 'Distribuție Status Plăți (la zi)', 'Cursanți pe Categorie (la zi)']) {
        await page.getByRole('heading', { name: title }).waitFor();
      }

      // All time: both bounds cleared.
      await applyPeriod(page, '', '');
      await page.getByTestId('report-loading').waitFor({ state: 'detached' });
      await chartsDrawn(page, 4);
      const allTime = paymentsSum(schoolId, null, null);
      assert.ok(allTime > paymentsSum(schoolId, firstOfMonth, today), 'the demo school has payments before this month');
      assert.equal(parseRon(await card(page, 'Venituri în Perioadă').innerText()), allTime);
      assert.equal(parseRon(await card(page, 'Facturat în Perioadă').innerText()), invoicedSum(schoolId, null, null));

      // "Resetează" brings back the month so far.
      await page.getByRole('button', { name: 'Resetează' }).click();
      await page.getByTestId('report-loading').waitFor({ state: 'detached' });
      await chartsDrawn(page, 4);
      assert.equal(parseRon(await card(page, 'Venituri în Perioadă').innerText()), paymentsSum(schoolId, firstOfMonth, today));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('financial: income of the period from its payments, not the twelve monthly bars; tables export as shown', async () => {
    const { page, close } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const errors = watchConsole(page);
      await page.goto(`${baseUrl}/dashboard/reports/financial`);
      await page.getByRole('heading', { name: 'Raport Financiar' }).waitFor();
      await chartsDrawn(page, 3);
      const today = todayInBucharest();
      assert.equal(parseRon(await card(page, 'Venituri în Perioadă').innerText()), paymentsSum(schoolId, `${today.slice(0, 7)}-01`, today));

      await applyPeriod(page, '', '');
      await page.getByTestId('report-loading').waitFor({ state: 'detached' });
      await chartsDrawn(page, 3);
      // The monthly chart holds the last twelve months only; the demo school has older payments.
      const [y, m] = today.split('-').map(Number);
      const twelveBack = new Date(Date.UTC(y, m - 12, 1)).toISOString().slice(0, 10);
      const allTime = paymentsSum(schoolId, null, null);
      assert.ok(allTime > paymentsSum(schoolId, twelveBack, null), 'the demo school has payments older than twelve months');
      assert.equal(parseRon(await card(page, 'Venituri în Perioadă').innerText()), allTime);

      const recent = await exportTable(page, section(page, 'Plăți Recente din Perioadă'), 'plati-recente.csv');
      assert.equal(recent.lines[0], 'Cursant,Sumă,Data,Metodă');
      assert.equal(recent.shown, 20);
      assert.equal(recent.lines.length - 1, recent.shown);
      assert.match(recent.lines[1], /^[^,]+,"\d{1,3}(\.\d{3})*,\d{2} RON",\d{2}\.\d{2}\.\d{4},(Numerar|Card|Transfer bancar|Altele)$/);

      const overdue = await exportTable(page, section(page, 'Rate Restante (la zi)'), 'rate-restante.csv');
      assert.equal(overdue.lines[0], 'Cursant,Sumă Restantă,Scadență,Zile Întârziere');
      const [[overdueCount]] = sqlRows(`
        SELECT count(*) FROM public.payment_schedule ps
          JOIN public.student_invoices i ON i.id = ps.student_invoice_id AND i.deleted_at IS NULL
         WHERE ps.school_id = ${quote(schoolId)} AND ps.deleted_at IS NULL AND ps.status IN ('pending', 'overdue')
           AND ps.paid_amount < ps.amount AND ps.due_date < ${quote(today)};`);
      assert.ok(Number(overdueCount) > 0);
      assert.equal(overdue.shown, Number(overdueCount));
      assert.equal(overdue.lines.length - 1, overdue.shown);
      assert.match(overdue.lines[1], / zile$/);

      const upcoming = await exportTable(page, section(page, 'Rate Viitoare (30 zile)'), 'rate-viitoare.csv');
      assert.equal(upcoming.lines[0], 'Cursant,Sumă Restantă,Scadență');
      assert.equal(upcoming.lines.length - 1, upcoming.shown);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('financial: when only the overdue instalments cannot be read, only their card and table say so', async () => {
    const { page, close, context } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const overdueRead = (url) => url.pathname.endsWith('/rpc/report_overdue_installments_list');
      await context.route(overdueRead, (route) => route.abort('internetdisconnected'));
      await page.goto(`${baseUrl}/dashboard/reports/financial`);
      const box = page.getByRole('alert').filter({ hasText: 'Datele nu au putut fi încărcate.' });
      await box.waitFor();
      assert.match(await box.innerText(), /Datele nu au putut fi încărcate\. Conexiune indisponibilă/);
      assert.equal(await card(page, 'Plăți Restante (la zi)').innerText(), '—');
      await section(page, 'Rate Restante (la zi)').getByText('Datele nu au putut fi încărcate.', { exact: true }).waitFor();
      assert.match(await card(page, 'Plăți În Așteptare (30 zile)').innerText(), /RON$/);
      await chartsDrawn(page, 3);

      await context.unroute(overdueRead);
      await box.getByRole('button', { name: 'Reîncearcă' }).click();
      await page.getByTestId('report-loading').waitFor({ state: 'detached' });
      await chartsDrawn(page, 3);
      assert.equal(await box.count(), 0);
      assert.match(await card(page, 'Plăți Restante (la zi)').innerText(), /RON$/);
    } finally {
      await close();
    }
  });

  it('instructors: papers, the stacked chart and the details table with its export', async () => {
    const { page, close } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const errors = watchConsole(page);
      await page.goto(`${baseUrl}/dashboard/reports/instructors`);
      await page.getByRole('heading', { name: 'Raport Instructori' }).waitFor();
      await chartsDrawn(page, 1);
      const [[active]] = sqlRows(`SELECT count(*) FROM public.instructors WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL AND is_active;`);
      assert.equal(await card(page, 'Instructori Activi').innerText(), active);
      const papers = section(page, 'Conformitate Documente');
      for (const heading of ['Instructor', 'Permis', 'Atestat', 'Fișa Medicală', 'Test Psihologic', 'Cazier']) {
        await papers.getByRole('columnheader', { name: heading, exact: true }).waitFor();
      }
      assert.equal(await tableRows(papers), Number(active));
      // The chart's box grows with the instructors: 50 px each, at least 300.
      const height = await page.locator('canvas').evaluate((canvas) => canvas.parentElement.getBoundingClientRect().height);
      assert.equal(height, Math.max(300, 50 * Number(active)));

      const details = await exportTable(page, section(page, 'Detalii Instructori'), 'instructori-raport.csv');
      assert.equal(details.lines[0], 'Nume,Rol,Categorii,Cursanți Activi,Cursanți Finalizați');
      assert.equal(details.shown, Number(active));
      assert.equal(details.lines.length - 1, details.shown);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('students: filters change the rows, and the export holds every row shown', async () => {
    const { page, close } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const errors = watchConsole(page);
      await page.goto(`${baseUrl}/dashboard/reports/students`);
      await page.getByRole('heading', { name: 'Raport Cursanți' }).waitFor();
      const table = page.locator('table');
      await table.waitFor();
      const [[withEnrolment]] = sqlRows(`
        SELECT count(DISTINCT s.id) FROM public.students s
          JOIN public.student_enrollments e ON e.student_id = s.id AND e.deleted_at IS NULL
         WHERE s.school_id = ${quote(schoolId)} AND s.deleted_at IS NULL;`);
      assert.equal(await card(page, 'Total Cursanți').innerText(), withEnrolment);
      const all = await exportTable(page, page.locator('section').filter({ has: table }), 'raport-cursanti.csv');
      assert.equal(all.lines[0], 'Nume,Categorie,Data Înscriere,Status,Teorie,Practică,Total Facturat,Total Plătit');
      assert.equal(all.shown, Number(withEnrolment));
      assert.equal(all.lines.length - 1, all.shown);
      assert.match(all.lines[1], /,\d+(\.\d+)?\/\d+(\.\d+)? \(\d+%\),/);

      const [[withdrawn]] = sqlRows(`
        SELECT count(DISTINCT s.id) FROM public.students s
          JOIN public.student_enrollments e ON e.student_id = s.id AND e.deleted_at IS NULL AND e.status = 'withdrawn'
         WHERE s.school_id = ${quote(schoolId)} AND s.deleted_at IS NULL;`);
      assert.ok(Number(withdrawn) > 0 && Number(withdrawn) < Number(withEnrolment));
      await page.getByLabel('Status').selectOption({ label: 'Retras' });
      await page.getByRole('button', { name: 'Aplică' }).click();
      await page.waitForFunction((n) => document.querySelectorAll('tbody tr').length === n, Number(withdrawn));
      assert.equal(await card(page, 'Total Cursanți').innerText(), withdrawn);
      const filtered = await exportTable(page, page.locator('section').filter({ has: table }), 'raport-cursanti.csv');
      assert.equal(filtered.lines.length - 1, Number(withdrawn));
      assert.ok(filtered.lines.slice(1).every((line) => line.split(',')[3] === 'Retras'));

      // A name that matches nobody.
      await page.getByLabel('Caută după nume').fill('Nimeni, (nicăieri)');
      await page.getByRole('button', { name: 'Aplică' }).click();
      await page.getByText('Nu există cursanți care să corespundă criteriilor de filtrare').waitFor();
      assert.equal(await card(page, 'Total Cursanți').innerText(), '0');

      await page.getByRole('button', { name: 'Resetează' }).click();
      await page.waitForFunction((n) => document.querySelectorAll('tbody tr').length === Math.min(n, 50), Number(withEnrolment));
      assert.equal(await card(page, 'Total Cursanți').innerText(), withEnrolment);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
  it('a super administrator who switches school sees the other school\'s report', async () => {
    const superAdmin = await registerSchool(`Școala Super Rapoarte ${Date.now().toString(36)}`);
    runSql(`UPDATE public.users SET is_super_admin = true WHERE email = lower(${quote(superAdmin.email)});`);
    const [[demoName]] = sqlRows(`SELECT name FROM public.schools WHERE id = ${quote(schoolId)};`);
    const [[active]] = sqlRows(`SELECT count(*) FROM public.instructors WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL AND is_active;`);
    const { page, close } = await openPage();
    try {
      await signIn(page, superAdmin.email, superAdmin.password);
      await page.goto(`${baseUrl}/dashboard/reports/instructors`);
      await page.getByText('Nu există instructori activi', { exact: true }).waitFor();
      assert.equal(await card(page, 'Instructori Activi').innerText(), '0');

      await page.getByTestId('super-admin-bar').getByLabel('Vizualizare școală:').selectOption({ label: demoName });
      await chartsDrawn(page, 1);
      assert.equal(await card(page, 'Instructori Activi').innerText(), active);
      assert.equal(await tableRows(section(page, 'Detalii Instructori')), Number(active));
    } finally {
      await close();
    }
  });
});
