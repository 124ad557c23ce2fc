// End to end on the demo school: series and groups, and the student form with the CNP read
// while typing, the first enrolment with its invoice, and the refusal of a CNP in use.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, signIn } from './session.mjs';
import { baseUrl, demoSchool, sqlRows } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const WEIGHTS = [2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9];
function cnp(first12) {
  const sum = [...first12].reduce((acc, digit, i) => acc + Number(digit) * WEIGHTS[i], 0);
  return first12 + (sum % 11 === 10 ? 1 : sum % 11);
}
/** A valid CNP of a man born on 3 March 1990 in Bucharest sector 3 that no student of the school has. */
function freshCnp(schoolId) {
  for (;;) {
    const code = cnp(`190030343${String(Math.floor(Math.random() * 1000)).padStart(3, '0')}`);
    const taken = sqlRows(`SELECT count(*) FROM public.students WHERE school_id = ${quote(schoolId)} AND cnp = ${quote(code)};`)[0][0];
    if (taken === '0') return code;
  }
}

describe('series, groups and the student form', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  it('creates a series with its first group, adds a group, archives the series and shows it among the archived', async () => {
    const name = `Seria E2E ${Date.now().toString(36)}`;
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/series`);
      await page.getByRole('heading', { name: 'Serii & Grupe' }).waitFor();
      await page.getByRole('link', { name: 'Creează Serie Nouă' }).click();
      await page.getByRole('heading', { name: 'Creează Serie Nouă' }).waitFor();
      // The form's own checks come first.
      await page.getByRole('button', { name: 'Creează Seria' }).click();
      await page.getByText('Numele seriei este obligatoriu').waitFor();
      await page.getByLabel('Nume Serie').fill(name);
      await page.getByLabel('Categorie').selectOption('B');
      await page.getByRole('button', { name: 'Creează Seria' }).click();
      await page.getByRole('heading', { name, exact: true }).waitFor();
      await page.getByRole('heading', { name: 'Grupa 1' }).waitFor();
      assert.equal(await page.getByTestId('group-card').count(), 1);

      await page.getByRole('link', { name: 'Adaugă Grupă' }).click();
      await page.getByRole('heading', { name: 'Adaugă Grupă Nouă' }).waitFor();
      await page.getByLabel('Capacitate Maximă').fill('2');
      await page.getByRole('button', { name: 'Creează Grupa' }).click();
      await page.getByRole('heading', { name: 'Grupa 2' }).waitFor();
      assert.equal(await page.getByTestId('group-card').nth(1).getByTestId('group-head-count').innerText(), '0/2');

      await page.getByRole('button', { name: 'Arhivează' }).first().click();
      await page.getByText(`Sigur doriți să arhivați seria "${name}"?`).waitFor();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Arhivează' }).click();
      await page.waitForURL(`${baseUrl}/dashboard/series`);
      await page.getByText('Se încarcă seriile...').waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('link', { name, exact: true }).count(), 0);
      await page.getByLabel('Arată seriile arhivate').check();
      const row = page.getByRole('row').filter({ has: page.getByRole('link', { name, exact: true }) });
      await row.getByText('Arhivată').waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('reads a CNP while typing, saves a student with the default service and refuses the same CNP again', async () => {
    const code = freshCnp(schoolId);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/students/new`);
      await page.getByRole('heading', { name: 'Adaugă Cursant Nou' }).waitFor();
      await page.getByLabel(/^Prenume\s\*/).fill('Marin');
      await page.getByLabel(/^Nume\s\*/).fill('Ciobanu');
      await page.getByLabel(/^CNP\s\*/).pressSequentially(`${code.slice(0, 4)} ${code.slice(4, 8)}-${code.slice(8)}9`);
      assert.equal(await page.getByLabel(/^CNP\s\*/).inputValue(), code);
      await page.getByText('✓ Masculin, născut(ă) la 03.03.1990, București - Sector 3').waitFor();
      assert.equal(await page.getByLabel('Data Nașterii').inputValue(), '03.03.1990');
      assert.equal(await page.getByLabel('Județul Nașterii').inputValue(), 'București');
      await page.getByRole('button', { name: 'Adaugă Cursant' }).click();
      const saved = page.getByText('Cursant adăugat cu succes!');
      const refused = page.getByRole('alert').filter({ hasText: 'Eroare la salvare' });
      await saved.or(refused).waitFor();
      assert.equal(await refused.count(), 0, await refused.allInnerTexts().then((texts) => texts.join(' ')));

      const [student] = sqlRows(`SELECT id, enrollment_number FROM public.students WHERE school_id = ${quote(schoolId)} AND cnp = ${quote(code)} AND deleted_at IS NULL;`);
      assert.ok(student, 'the student is stored');
      const enrolments = sqlRows(`SELECT id, status FROM public.student_enrollments WHERE student_id = ${quote(student[0])};`);
      assert.equal(enrolments.length, 1);
      assert.equal(enrolments[0][1], 'active');
      const [invoice] = sqlRows(`
        SELECT i.total_price, i.enrollment_id, count(p.id), sum(p.amount)
          FROM public.student_invoices i JOIN public.payment_schedule p ON p.student_invoice_id = i.id
         WHERE i.student_id = ${quote(student[0])} GROUP BY i.id;`);
      assert.equal(invoice[1], enrolments[0][0]);
      assert.ok(Number(invoice[2]) >= 1);
      assert.equal(invoice[3], invoice[0], 'the instalments add up to the invoice total');
      await page.waitForURL(`${baseUrl}/dashboard/students/${student[0]}`);

      await page.goto(`${baseUrl}/dashboard/students/new`);
      await page.getByLabel(/^Prenume\s\*/).fill('Alt');
      await page.getByLabel(/^Nume\s\*/).fill('Cursant');
      await page.getByLabel(/^CNP\s\*/).fill(code);
      await page.getByRole('button', { name: 'Adaugă Cursant' }).click();
      await page.getByRole('alert').filter({ hasText: 'Eroare la salvare' }).getByText('CNP deja înregistrat în această școală').waitFor();
      assert.equal(sqlRows(`SELECT count(*) FROM public.students WHERE school_id = ${quote(schoolId)} AND cnp = ${quote(code)};`)[0][0], '1');

      // The edit page reads the student from its address, saves, says so and returns to the file.
      await page.goto(`${baseUrl}/dashboard/students/${student[0]}/edit`);
      await page.getByRole('heading', { name: 'Editare Cursant: Marin Ciobanu' }).waitFor();
      await page.getByLabel(/^Prenume\s\*/).fill('Marian');
      await page.getByRole('button', { name: 'Actualizează Cursant' }).click();
      await page.getByRole('status').filter({ hasText: 'Cursant actualizat cu succes!' }).waitFor();
      await page.waitForURL(`${baseUrl}/dashboard/students/${student[0]}`);
      assert.equal(sqlRows(`SELECT first_name FROM public.students WHERE id = ${quote(student[0])};`)[0][0], 'Marian');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
