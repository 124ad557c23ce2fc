// End to end: invoices on the demo school — a new invoice with a discount and a three-instalment
// preset (the preview is what is stored, the number is the school's next), a payment spread over
// two instalments, its receipt as a PDF stored among the student's documents, the payment voided
// (both instalments as before; a second void refused), the list's figures following; and the list
// of the 5,000-student school counting every one of its invoices, its counts and first rows shown
// before the whole list is in.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { navigateInApp, openPage, pdfOpenedBy, signIn } from './session.mjs';
import { nativeInvoke, useNativeConverter } from './nativeConverter.mjs';
import { backendCommand, baseUrl, demoSchool, parseRon, runSql, schoolOfLogin, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const bani = (value) => Math.round(Number(value) * 100);
const ron = (b) => `${new Intl.NumberFormat('ro-RO', { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: 'always' }).format(b / 100)} RON`;
const dmy = (iso) => `${iso.slice(8, 10)}.${iso.slice(5, 7)}.${iso.slice(0, 4)}`;

function installments(invoiceId) {
  return sqlRows(`
    SELECT id, installment_number, amount, paid_amount, status, due_date, coalesce(paid_date::text, '')
      FROM public.payment_schedule WHERE student_invoice_id = ${quote(invoiceId)} AND deleted_at IS NULL
     ORDER BY installment_number;`).map(([id, n, amount, paid, status, due, paidDate]) => ({
    id, n: Number(n), amount: bani(amount), paid: bani(paid), status, due, paidDate
  }));
}

/** The number next_invoice_number would hand out now: the counter, skipping numbers in use. */
function expectedInvoiceNumber(schoolId) {
  const [prefix, next] = sqlRows(`
    SELECT coalesce(nullif(btrim(settings -> 'invoice_settings' ->> 'invoice_prefix'), ''), 'INV'),
           coalesce(settings -> 'invoice_settings' ->> 'next_invoice_number', '1')
      FROM public.schools WHERE id = ${quote(schoolId)};`)[0];
  const used = new Set(sqlRows(`SELECT invoice_number FROM public.student_invoices WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL;`).map(([n]) => n));
  for (let n = Math.max(1, Number(next)); ; n += 1) {
    const candidate = `${prefix}-${String(n).padStart(4, '0')}`;
    if (!used.has(candidate)) return candidate;
  }
}

async function listFigures(page) {
  await page.goto(`${baseUrl}/dashboard/payments`);
  await page.getByRole('tab', { name: /^Toate \(\d+\)$/ }).waitFor();
  await page.getByTestId('figure-invoiced-month').waitFor();
  const text = async (id) => (await page.getByTestId(id).innerText()).trim();
  const all = Number(/\((\d+)\)/.exec(await page.getByRole('tab', { name: /^Toate/ }).innerText())[1]);
  return {
    all,
    invoiced: bani(parseRon(await text('figure-invoiced-month'))),
    pending: Number(await text('figure-pending-count')),
    collected: bani(parseRon(await text('figure-collected-month')))
  };
}

describe('invoices', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  it('creates an invoice, records, receipts and voids a payment, and the list follows', async () => {
    const studentId = randomUUID();
    const lastName = `Facturescu${randomUUID().replace(/[^a-f]/g, '').slice(0, 6)}`;
    const today = todayInBucharest();
    // One enrolment in "Curs Camion" (4200): no choice of enrolment is needed.
    runSql(`
      INSERT INTO public.students (id, school_id, first_name, last_name, cnp, category_id, enrollment_date, status)
      VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Ioana', ${quote(lastName)}, NULL, 'd0000000-0000-4000-8000-000000000104', ${quote(today)}, 'active');
      INSERT INTO public.student_enrollments (school_id, student_id, category_id, enrollment_date, status)
      VALUES (${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000104', ${quote(today)}, 'active');`);
    const { page, context, close, errors } = await openPage();
    const second = await openPage();
    const work = mkdtempSync(join(tmpdir(), 'invoice-e2e-'));
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const before = await listFigures(page);

      await page.getByRole('link', { name: 'Factură nouă' }).click();
      await page.waitForURL(`${baseUrl}/dashboard/payments/new`);
      await page.getByRole('heading', { name: 'Factură nouă' }).waitFor();
      // The default preset is chosen once the presets have come.
      await page.waitForFunction(() => document.querySelector('#new-invoice-preset')?.selectedOptions[0]?.textContent === 'Standard 3 rate (implicit)');
      const search = page.getByLabel('Cursant *');
      await search.fill(lastName.slice(0, 1));
      await search.pressSequentially(lastName.slice(1, 8));
      await page.getByRole('option', { name: new RegExp(`Ioana ${lastName}`) }).click();
      await page.getByTestId('chosen-student').getByText(`Ioana ${lastName}`).waitFor();
      await page.getByLabel('Categorie *').selectOption({ label: `C - Curs Camion (${ron(420000)})` });
      await page.getByLabel('Tip discount').selectOption({ label: 'Sumă fixă (RON)' });
      await page.getByLabel('Valoare discount').fill('333.33');
      await page.getByLabel('Motiv discount').fill('Fidelitate');
      await page.getByTestId('new-invoice-total').filter({ hasText: ron(386667) }).waitFor();
      const preview = page.getByTestId('plan-preview');
      await preview.waitFor();
      const previewRows = (await preview.locator('tbody tr').allInnerTexts()).map((line) => line.split('\t').map((c) => c.trim()));
      // 30/35/35 % of 3,866.67 split to the ban, the remainder on the last instalment.
      assert.deepEqual(previewRows.map((r) => r.slice(0, 3)), [
        ['Avans', '30\u00a0%', ron(116000)],
        ['Rata 1', '35\u00a0%', ron(135333)],
        ['Rata 2', '35\u00a0%', ron(135334)]
      ]);

      const number = expectedInvoiceNumber(schoolId);
      await page.getByRole('button', { name: 'Creează factură' }).click();
      await page.waitForURL(/\/dashboard\/payments\/[0-9a-f-]{36}$/);
      const invoiceId = page.url().split('/').pop();
      await page.getByRole('heading', { name: `Factură ${number}` }).waitFor();

      // Stored as previewed: the invoice, its discount and each instalment's amount and due date.
      const [storedNumber, base, total, type, value, reason, enrollment] = sqlRows(`
        SELECT invoice_number, base_price, total_price, discount_type, discount_value, discount_reason,
               (enrollment_id IS NOT NULL)::text
          FROM public.student_invoices WHERE id = ${quote(invoiceId)};`)[0];
      assert.deepEqual([storedNumber, bani(base), bani(total), type, bani(value), reason, enrollment], [number, 420000, 386667, 'fixed', 33333, 'Fidelitate', 'true']);
      const stored = installments(invoiceId);
      assert.deepEqual(stored.map((r) => [ron(r.amount), dmy(r.due)]), previewRows.map((r) => [r[2], r[3]]));
      await page.getByTestId('invoice-details').getByText(`-${ron(33333)}`).waitFor();

      // A payment of the first instalment and 100 lei of the second.
      const [first, secondRow] = stored;
      await page.getByTestId('installment-row').first().getByRole('button', { name: 'Înregistrează plata' }).click();
      const dialog = page.getByRole('dialog', { name: 'Înregistrează plată' });
      const paying = first.amount + 10000;
      await dialog.getByLabel('Sumă primită (RON) *').fill(String(paying / 100));
      const receiptNumber = `E2E-${randomUUID().slice(0, 6)}`;
      await dialog.getByLabel('Nr. chitanță').fill(receiptNumber);
      const method = dialog.getByLabel('Metodă de plată *');
      assert.deepEqual(await method.locator('option').allInnerTexts(), ['Numerar', 'Card', 'Transfer bancar', 'Altele']);
      await method.selectOption({ label: 'Transfer bancar' });
      await dialog.getByRole('button', { name: 'Înregistrează plata' }).click();
      await dialog.waitFor({ state: 'detached' });
      const paymentRow = page.getByTestId('payment-row').filter({ hasText: receiptNumber });
      await paymentRow.waitFor();
      // The history's badge is the short name; the dialog and the receipt say "Transfer bancar".
      assert.equal(await paymentRow.locator('td').nth(2).innerText(), 'Transfer');
      assert.equal(sqlRows(`SELECT payment_method FROM public.payments WHERE receipt_number = ${quote(receiptNumber)};`)[0][0], 'transfer');
      const afterPayment = installments(invoiceId);
      assert.deepEqual(afterPayment.slice(0, 2).map((r) => [r.paid, r.status]), [[first.amount, 'paid'], [10000, 'pending']]);
      await page.getByTestId('installment-row').nth(1).getByText(`Restant: ${ron(secondRow.amount - 10000)}`).waitFor();

      // In a browser the receipt is drawn in the page, opens in a new tab and is stored among the
      // student's documents with the values it was filled with.
      const browserPdf = join(work, 'browser-receipt.pdf');
      writeFileSync(browserPdf, await pdfOpenedBy(context, paymentRow.getByRole('button', { name: 'Chitanță' })));
      const info = execFileSync('pdfinfo', [browserPdf], { encoding: 'utf8' });
      assert.match(info, /^Pages:\s+1$/m);
      assert.match(info, /^Page size:\s+595\.\d* x 841\.\d*|^Page size:\s+595\.\d* x 842/m);
      const browserText = execFileSync('pdftotext', ['-layout', browserPdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
      assert.ok(browserText.includes(`${ron(paying).replace(' RON', '')} lei`), browserText);
      assert.ok(browserText.includes(`Am primit de la ${lastName} Ioana`), browserText);
      await page.waitForFunction(() => ![...document.querySelectorAll('button')].some((b) => b.textContent === 'Chitanță' && b.disabled));
      const receiptName = `Chitanta_${receiptNumber}_${today}.pdf`;
      const amountText = ron(paying).replace(' RON', '');
      const storedReceipts = () =>
        sqlRows(`
          SELECT document_name, is_student_level::text, metadata -> 'dataMap' ->> 'payment.amount', metadata -> 'dataMap' ->> 'student.full_name'
            FROM public.student_documents WHERE student_id = ${quote(studentId)} AND deleted_at IS NULL ORDER BY created_at;`);
      assert.deepEqual(storedReceipts(), [[receiptName, 'true', amountText, `${lastName} Ioana`]]);

      // In the desktop window the same receipt goes through the native converter: its text is read back.
      await useNativeConverter(second.page, work);
      await signIn(second.page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await second.page.goto(`${baseUrl}/dashboard/payments/${invoiceId}`);
      const otherPageRow = second.page.getByTestId('payment-row').filter({ hasText: receiptNumber });
      // The second page holds the payment as still live before the first page voids it.
      await otherPageRow.getByRole('button', { name: 'Anulează' }).waitFor();
      if (nativeInvoke) {
        await otherPageRow.getByRole('button', { name: 'Chitanță' }).click();
        await second.page.waitForFunction(() => ![...document.querySelectorAll('button')].some((b) => b.textContent === 'Chitanță' && b.disabled));
        const desktopPdf = join(work, 'home', 'Downloads', receiptName);
        const text = execFileSync('pdftotext', ['-layout', desktopPdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
        assert.ok(text.includes(`${amountText} lei`), text);
        assert.ok(text.includes(`Am primit de la ${lastName} Ioana`), text);
        assert.ok(text.includes(receiptNumber) && text.includes(number) && text.includes('Transfer bancar'), text);
        assert.equal(storedReceipts().length, 2);
      }

      // Voiding gives both instalments back their earlier state.
      await paymentRow.getByRole('button', { name: 'Anulează' }).click();
      const confirm = page.getByRole('alertdialog', { name: 'Anulare plată' });
      await confirm.getByText(`Anulați plata de ${ron(paying)} din ${dmy(today)} (chitanța ${receiptNumber})?`).waitFor();
      await confirm.getByLabel('Motivul anulării').fill('Sumă greșită');
      // The history's read after the void fails: it says so and shows no payment with live buttons.
      await page.route(/\/rest\/v1\/payments\?/, (route) => route.fulfill({ status: 500, contentType: 'application/json', body: '{"message":"unavailable"}' }));
      await confirm.getByRole('button', { name: 'Anulează plata' }).click();
      await page.getByText('Plata a fost anulată').waitFor();
      await page.getByRole('alert').filter({ hasText: 'Istoricul plăților nu a putut fi încărcat.' }).waitFor();
      assert.equal(await page.getByTestId('payment-row').count(), 0);
      await page.unroute(/\/rest\/v1\/payments\?/);
      await page.getByRole('button', { name: 'Reîncearcă' }).click();
      await paymentRow.getByText('Anulată', { exact: true }).waitFor();
      await paymentRow.getByText(/^Anulată la .*: Sumă greșită$/).waitFor();
      assert.deepEqual(installments(invoiceId), stored);

      // The second page's void is refused by the backend.
      await second.page.getByTestId('payment-row').filter({ hasText: receiptNumber }).getByRole('button', { name: 'Anulează' }).click();
      const again = second.page.getByRole('alertdialog', { name: 'Anulare plată' });
      await again.getByLabel('Motivul anulării').fill('Din nou');
      await again.getByRole('button', { name: 'Anulează plata' }).click();
      await second.page.getByText('Eroare la anularea plății: Plata a fost deja anulată.').waitFor();
      assert.deepEqual(installments(invoiceId), stored);
      assert.equal(sqlRows(`SELECT count(*) FROM public.payments WHERE student_invoice_id = ${quote(invoiceId)} AND voided_at IS NOT NULL;`)[0][0], '1');

      // The list counts the new invoice; what was collected is as before the voided payment.
      const after = await listFigures(page);
      assert.deepEqual(
        { all: after.all, invoiced: after.invoiced, pending: after.pending, collected: after.collected },
        { all: before.all + 1, invoiced: before.invoiced + 386667, pending: before.pending + 1, collected: before.collected }
      );
      await page.getByLabel('Caută').fill(lastName);
      await page.getByTestId('invoice-row').filter({ hasText: number }).getByText('În așteptare').waitFor();
      assert.equal(await page.getByTestId('invoice-row').count(), 1);

      // The student's documents list the receipt among the general documents.
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=documents`);
      const general = page.getByRole('region', { name: 'Documente Generale' });
      await general.getByRole('article', { name: 'Document Chitanță' }).first().waitFor();
      assert.equal(await general.getByRole('article', { name: 'Document Chitanță' }).count(), storedReceipts().length);
      assert.deepEqual(errors, []);
      assert.deepEqual(second.errors, []);
    } finally {
      await close();
      await second.close();
      rmSync(work, { recursive: true, force: true });
      runSql(`UPDATE public.students SET deleted_at = now() WHERE id = ${quote(studentId)};`);
    }
  });

  it('moving to another invoice never shows the previous one\u2019s payments', async () => {
    // Two invoices with valid payments; the second one's payments read fails.
    const [withPayments, other] = sqlRows(`
      SELECT i.id FROM public.student_invoices i
       WHERE i.school_id = ${quote(schoolId)} AND i.deleted_at IS NULL
         AND EXISTS (SELECT 1 FROM public.payments p WHERE p.student_invoice_id = i.id AND p.voided_at IS NULL AND p.deleted_at IS NULL)
       ORDER BY i.invoice_number LIMIT 2;`).map(([id]) => id);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/payments/${withPayments}`);
      await page.getByTestId('payment-row').first().waitFor();
      await page.route(/\/rest\/v1\/payments\?/, (route) => route.fulfill({ status: 500, contentType: 'application/json', body: '{"message":"unavailable"}' }));
      await navigateInApp(page, `/dashboard/payments/${other}`);
      await page.getByRole('alert').filter({ hasText: 'Istoricul plăților nu a putut fi încărcat.' }).waitFor();
      assert.equal(await page.getByTestId('payment-row').count(), 0);
      await page.unroute(/\/rest\/v1\/payments\?/);
      await page.getByRole('button', { name: 'Reîncearcă' }).click();
      await page.getByTestId('payment-row').first().waitFor();
      const shown = await page.getByTestId('payment-row').count();
      const expected = Number(sqlRows(`
        SELECT count(*) FROM public.payments p JOIN public.payment_schedule s ON s.id = p.payment_schedule_id
         WHERE s.student_invoice_id = ${quote(other)} AND p.deleted_at IS NULL AND s.deleted_at IS NULL;`)[0][0]);
      assert.equal(shown, expected);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('the list of a school with 6,000 invoices counts every one of them', async () => {
    const fixture = backendCommand('fixture', 'large');
    const school = fixture.FIXTURE_SCHOOL_ID ?? schoolOfLogin(fixture.FIXTURE_LOGIN);
    const today = todayInBucharest();
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, fixture.FIXTURE_LOGIN, fixture.FIXTURE_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/payments`);
      await page.getByRole('tab', { name: /^Toate \(\d+\)$/ }).waitFor({ timeout: 90000 });
      const count = async (name) => Number(/\((\d+)\)/.exec(await page.getByRole('tab', { name: new RegExp(`^${name}`) }).innerText())[1]);
      const [total, invoiced, collected] = sqlRows(`
        SELECT (SELECT count(*) FROM public.student_invoices WHERE school_id = ${quote(school)} AND deleted_at IS NULL),
               (SELECT coalesce(sum(total_price), 0) FROM public.student_invoices WHERE school_id = ${quote(school)} AND deleted_at IS NULL
                   AND date_trunc('month', invoice_date) = date_trunc('month', ${quote(today)}::date)),
               (SELECT coalesce(sum(amount), 0) FROM public.payments WHERE school_id = ${quote(school)} AND deleted_at IS NULL AND voided_at IS NULL
                   AND date_trunc('month', payment_date) = date_trunc('month', ${quote(today)}::date));`)[0];
      assert.ok(Number(total) >= 6000, `a large school (${total} invoices)`);
      assert.equal(await count('Toate'), Number(total));
      assert.equal((await count('În așteptare')) + (await count('Achitate')) + (await count('Întârziate')), Number(total));
      assert.equal(Number(await page.getByTestId('figure-pending-count').innerText()), await count('În așteptare'));
      assert.equal(bani(parseRon(await page.getByTestId('figure-invoiced-month').innerText())), bani(invoiced));
      assert.equal(bani(parseRon(await page.getByTestId('figure-collected-month').innerText())), bani(collected));
      // Rows are drawn a slice at a time.
      const drawn = await page.getByTestId('invoice-row').count();
      assert.ok(drawn > 0 && drawn < Number(total));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('shows a large school’s counts and first rows before its whole list is in, and what needs the whole list once it is', async () => {
    const fixture = backendCommand('fixture', 'large');
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, fixture.FIXTURE_LOGIN, fixture.FIXTURE_PASSWORD);
      // The whole list's answer is held back while the page shows the list's head.
      let release;
      const held = new Promise((resolve) => (release = resolve));
      await page.route('**/rest/v1/rpc/invoice_list_rows', async (route) => {
        await held;
        await route.continue();
      });
      await page.goto(`${baseUrl}/dashboard/payments`);
      await page.getByRole('tab', { name: /^Toate \(\d+\)$/ }).waitFor({ timeout: 90000 });
      const table = page.locator('[aria-busy]');
      const rowTexts = () => page.getByTestId('invoice-row').allInnerTexts();
      assert.equal(await table.getAttribute('aria-busy'), 'true');
      const firstRows = await rowTexts();
      assert.equal(firstRows.length, 50);
      const counted = Number(/\((\d+)\)/.exec(await page.getByRole('tab', { name: /^Toate/ }).innerText())[1]);

      // Another tab, and then a search, wait for the whole list: never "nothing here".
      await page.getByRole('tab', { name: /^Întârziate/ }).click();
      await page.getByTestId('invoice-row').first().waitFor({ state: 'detached' });
      const name = firstRows[0].split('\n')[1].trim();
      await page.getByLabel('Caută').fill(name);
      await page.getByRole('tab', { name: 'Toate (…)' }).waitFor();
      assert.equal(await table.getByText('Nu există facturi').count(), 0);
      assert.equal(await table.getAttribute('aria-busy'), 'true');

      release();
      await page.locator('[aria-busy="false"]').waitFor({ timeout: 90000 });
      await page.getByRole('tab', { name: /^Toate \(\d+\)$/ }).waitFor();
      const found = await rowTexts();
      assert.ok(found.length > 0 && found.every((text) => text.includes(name)), 'the search answers from the whole list');
      await page.getByLabel('Caută').fill('');
      await page.getByRole('tab', { name: /^Toate/ }).click();
      await page.getByRole('tab', { name: `Toate (${counted})` }).waitFor();
      assert.deepEqual((await rowTexts()).slice(0, 50), firstRows, 'the first rows stay as the head showed them');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
