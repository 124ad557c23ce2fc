// End to end: the student file on the demo school — header and tabs, a payment spread over two
// instalments, an amount over the outstanding total refused, a payment raced from two pages,
// the home page's overdue figure after a payment, and the first payment structure of a student
// without invoices priced from its enrolment.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { openPage, signIn } from './session.mjs';
import { baseUrl, demoSchool, parseRon, runSql, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const bani = (value) => Math.round(Number(value) * 100);
const ron = (b) => `${new Intl.NumberFormat('ro-RO', { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: 'always' }).format(b / 100)} RON`;

function installments(invoiceId) {
  return sqlRows(`
    SELECT id, installment_number, amount, paid_amount, status, due_date
      FROM public.payment_schedule WHERE student_invoice_id = ${quote(invoiceId)} AND deleted_at IS NULL
     ORDER BY due_date, installment_number;`).map(([id, n, amount, paid, status, due]) => ({
    id, n: Number(n), amount: bani(amount), paid: bani(paid), status, due
  }));
}

const open = (rows) => rows.filter((r) => r.status !== 'cancelled' && r.amount > r.paid);

/** A live invoice of a live demo student with at least two open instalments and nothing paid on the first. */
function invoiceWithTwoOpen(schoolId, skip = []) {
  const candidates = sqlRows(`
    SELECT i.id, i.student_id, i.invoice_number FROM public.student_invoices i
      JOIN public.students s ON s.id = i.student_id AND s.deleted_at IS NULL
     WHERE i.school_id = ${quote(schoolId)} AND i.deleted_at IS NULL
       AND (SELECT count(*) FROM public.student_invoices o WHERE o.student_id = i.student_id AND o.deleted_at IS NULL) = 1
     ORDER BY i.invoice_number;`);
  for (const [id, studentId, number] of candidates) {
    if (skip.includes(studentId)) continue;
    const rows = open(installments(id));
    if (rows.length >= 2 && rows[0].paid === 0) return { id, studentId, number };
  }
  throw new Error('the demo has no invoice with two open instalments');
}

async function openPaymentsTab(page, studentId) {
  await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=payments`);
  await page.getByRole('heading', { name: 'Rate de plată' }).first().waitFor();
}

describe('student file', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  it('says that a student cannot be found, for an unknown and for an unreadable address', async () => {
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      for (const [id, text] of [
        [randomUUID(), 'Cursantul nu a fost găsit sau nu aparține școlii selectate'],
        ['nu-este-un-id', 'Cursantul nu a fost găsit']
      ]) {
        await page.goto(`${baseUrl}/dashboard/students/${id}`);
        await page.getByText(text, { exact: true }).waitFor();
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('records a payment spread over two instalments and refuses one above the outstanding total', async () => {
    const invoice = invoiceWithTwoOpen(schoolId);
    const before = installments(invoice.id);
    const [first, second] = open(before);
    const outstanding = open(before).reduce((sum, r) => sum + r.amount - r.paid, 0);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await openPaymentsTab(page, invoice.studentId);
      const [first_name] = sqlRows(`SELECT first_name || ' ' || last_name FROM public.students WHERE id = ${quote(invoice.studentId)};`)[0];
      await page.getByRole('heading', { name: first_name, level: 1 }).waitFor();
      assert.equal(await page.title(), `${first_name} - Sarvelin`);

      const card = page.getByRole('article', { name: `Factură ${invoice.number}` });
      await card.getByRole('button', { name: 'Înregistrează plata' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'Înregistrează plată' });
      await dialog.waitFor();
      const amount = dialog.getByLabel('Sumă primită (RON) *');
      assert.equal(Number(await amount.inputValue()), (first.amount - first.paid) / 100);
      // Exactly the chosen row's remainder shows no preview.
      assert.equal(await dialog.getByTestId('payment-preview').count(), 0);

      // Over the outstanding total: the message and a disabled submit.
      await amount.fill(String((outstanding + 100) / 100));
      await dialog.getByTestId('amount-message').waitFor();
      assert.match(await dialog.getByTestId('amount-message').innerText(), new RegExp(`^Suma depășește totalul restant cu 1,00 RON\\. Vă rugăm să introduceți o sumă între 0,01 RON și ${ron(outstanding).replace(/\./g, '\\.')}\\.$`));
      assert.equal(await dialog.getByRole('button', { name: 'Înregistrează plata' }).isDisabled(), true);

      // The whole first instalment and 1 RON of the second.
      const paying = first.amount - first.paid + 100;
      await amount.fill(String(paying / 100));
      const preview = dialog.getByTestId('payment-preview');
      await preview.waitFor();
      assert.equal(
        (await preview.innerText()).replace(/\s+/g, ' ').trim(),
        `Distribuție plată: Rata #${first.n}: ${ron(first.amount - first.paid)} (achită complet) Rata #${second.n}: ${ron(100)} (din ${ron(second.amount - second.paid)})`
      );
      await dialog.getByLabel('Nr. chitanță').fill(`E2E-${randomUUID().slice(0, 8)}`);
      await dialog.getByRole('button', { name: 'Înregistrează plata' }).click();
      await dialog.waitFor({ state: 'detached' });

      // The backend booked what the preview showed; the rows show it.
      const after = installments(invoice.id);
      const a1 = after.find((r) => r.id === first.id);
      const a2 = after.find((r) => r.id === second.id);
      assert.equal(a1.status, 'paid');
      assert.equal(a1.paid, first.amount);
      assert.equal(a2.paid, second.paid + 100);
      const rowTwo = card.getByTestId('installment-row').filter({ hasText: `Rata ${second.n}` });
      await rowTwo.getByText(`Plătit: ${ron(a2.paid)}`).waitFor();
      await card.getByTestId('installment-row').filter({ hasText: `Rata ${first.n}` }).getByText('Plătit', { exact: true }).waitFor();
      const [allocated, total] = sqlRows(`
        SELECT (SELECT coalesce(sum(a.amount), 0) FROM public.payment_allocations a JOIN public.payments p ON p.id = a.payment_id
                 WHERE p.student_invoice_id = ${quote(invoice.id)} AND p.voided_at IS NULL), total_price
          FROM public.student_invoices WHERE id = ${quote(invoice.id)};`)[0];
      assert.ok(bani(allocated) <= bani(total));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('a payment on an overdue instalment lowers the home page\u2019s overdue figure at once', async () => {
    const today = todayInBucharest();
    const [studentId, number, rowId, remainder] = sqlRows(`
      SELECT i.student_id, i.invoice_number, p.id, p.amount - p.paid_amount FROM public.payment_schedule p
        JOIN public.student_invoices i ON i.id = p.student_invoice_id AND i.deleted_at IS NULL
        JOIN public.students s ON s.id = i.student_id AND s.deleted_at IS NULL
       WHERE p.school_id = ${quote(schoolId)} AND p.deleted_at IS NULL AND p.status <> 'cancelled'
         AND p.paid_amount < p.amount AND p.due_date < ${quote(today)}
         AND NOT EXISTS (SELECT 1 FROM public.payment_schedule e WHERE e.student_invoice_id = i.id AND e.deleted_at IS NULL
                          AND e.status <> 'cancelled' AND e.paid_amount < e.amount
                          AND (e.due_date, e.installment_number) < (p.due_date, p.installment_number))
       ORDER BY i.invoice_number LIMIT 1;`)[0];
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const figure = page.getByTestId('stat-overdue-payments');
      await figure.waitFor();
      const before = bani(parseRon(await figure.innerText()));
      await openPaymentsTab(page, studentId);
      const card = page.getByRole('article', { name: `Factură ${number}` });
      await card.getByTestId('installment-row').filter({ hasText: 'Restanță' }).first().getByRole('button', { name: 'Înregistrează plata' }).click();
      const dialog = page.getByRole('dialog', { name: 'Înregistrează plată' });
      await dialog.getByRole('button', { name: 'Înregistrează plata' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.equal(sqlRows(`SELECT status FROM public.payment_schedule WHERE id = ${quote(rowId)};`)[0][0], 'paid');
      await page.getByRole('navigation', { name: 'Meniu principal' }).getByRole('link', { name: 'Panou Principal' }).click();
      await page.waitForURL(`${baseUrl}/dashboard`);
      await page.waitForFunction(
        ([id, expected]) => document.querySelector(`[data-testid="${id}"]`)?.textContent?.trim() === expected,
        ['stat-overdue-payments', ron(before - bani(remainder))]
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('a payment raced from two pages: the second is refused by the backend with its Romanian message', async () => {
    const invoice = invoiceWithTwoOpen(schoolId);
    const rows = installments(invoice.id);
    const outstanding = open(rows).reduce((sum, r) => sum + r.amount - r.paid, 0);
    const one = await openPage();
    const two = await openPage();
    try {
      for (const { page } of [one, two]) {
        await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
        await openPaymentsTab(page, invoice.studentId);
        await page.getByRole('article', { name: `Factură ${invoice.number}` }).getByRole('button', { name: 'Înregistrează plata' }).first().click();
        await page.getByRole('dialog', { name: 'Înregistrează plată' }).getByLabel('Sumă primită (RON) *').fill(String(outstanding / 100));
      }
      const submit = (page) => page.getByRole('dialog', { name: 'Înregistrează plată' }).getByRole('button', { name: 'Înregistrează plata' }).click();
      await submit(one.page);
      await one.page.getByRole('dialog', { name: 'Înregistrează plată' }).waitFor({ state: 'detached' });
      await submit(two.page);
      const refusal = two.page.getByRole('dialog', { name: 'Înregistrează plată' }).getByRole('alert');
      await refusal.waitFor();
      assert.match(await refusal.innerText(), /^Suma depășește totalul restant cu /);
      const [paid, total] = sqlRows(`
        SELECT (SELECT sum(paid_amount) FROM public.payment_schedule WHERE student_invoice_id = ${quote(invoice.id)} AND deleted_at IS NULL), total_price
          FROM public.student_invoices WHERE id = ${quote(invoice.id)};`)[0];
      assert.ok(bani(paid) <= bani(total));
      assert.equal(open(installments(invoice.id)).length, 0);
    } finally {
      await one.close();
      await two.close();
    }
  });

  it('creates the first payment structure from the default preset, priced from the enrolment\u2019s service', async () => {
    const studentId = randomUUID();
    const enrolDate = todayInBucharest();
    // Main service "Curs Complet" (2800); the only enrolment is "Curs Remorcă" (1500).
    runSql(`
      INSERT INTO public.students (id, school_id, first_name, last_name, category_id, enrollment_date, status)
      VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Fără', 'Factură', 'd0000000-0000-4000-8000-000000000101', ${quote(enrolDate)}, 'active');
      INSERT INTO public.student_enrollments (school_id, student_id, category_id, enrollment_date, status)
      VALUES (${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000103', ${quote(enrolDate)}, 'active');`);
    const [presetName, plan] = sqlRows(`
      SELECT name, installments::text FROM public.payment_presets
       WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL AND is_active AND is_default;`)[0];
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/students/${studentId}`);
      await page.getByRole('heading', { name: 'Fără Factură', level: 1 }).waitFor();
      assert.equal(await page.getByTestId('header-categories').innerText(), 'BE');
      await page.getByRole('tab', { name: 'Plăți' }).click();
      await page.waitForURL(/tab=payments/);
      await page.getByRole('heading', { name: 'Fără plăți' }).waitFor();
      await page.getByText(`Preț categorie: ${ron(150000)}`).waitFor();
      await page.getByRole('button', { name: 'Crează Structură de Plată' }).click();
      const dialog = page.getByRole('dialog', { name: 'Crează Structură de Plată' });
      await dialog.waitFor();
      assert.match(await dialog.getByLabel('Structură plată').locator('option:checked').innerText(), new RegExp(`^${presetName} \\(`));
      assert.equal((await dialog.getByTestId('structure-price').innerText()).trim(), `Preț Categorie (Curs Remorcă): ${ron(150000)}`);
      await dialog.getByLabel('Aplică reducere').check();
      await dialog.getByLabel('Valoare reducere').fill('10');
      await dialog.getByText(`Preț final:`).waitFor();
      await dialog.getByRole('button', { name: 'Crează Structură' }).click();
      await page.getByText('Structura de plată a fost creată cu succes!').waitFor();
      await page.getByRole('heading', { name: /^Factură / }).waitFor();

      const [invoiceId, base, total, type, value] = sqlRows(`
        SELECT id, base_price, total_price, discount_type, discount_value FROM public.student_invoices
         WHERE student_id = ${quote(studentId)} AND deleted_at IS NULL;`)[0];
      assert.deepEqual([bani(base), bani(total), type, Number(value)], [150000, 135000, 'percent', 10]);
      const rows = installments(invoiceId);
      const percents = JSON.parse(plan);
      assert.equal(rows.length, percents.length);
      assert.equal(rows.reduce((sum, r) => sum + r.amount, 0), 135000);
      assert.equal(await page.getByTestId('installment-row').count(), percents.length);
      assert.deepEqual(errors, []);
    } finally {
      await close();
      runSql(`UPDATE public.students SET deleted_at = now() WHERE id = ${quote(studentId)};`);
    }
  });
});
