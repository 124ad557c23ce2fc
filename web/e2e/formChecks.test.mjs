// End to end on the demo school: what the office types is what is stored. A date that cannot be
// read blocks the save and says why; two new-student forms saved at once get two registration
// numbers; the invoice page shows statuses brought up to today and a payment made there reaches
// the home page's figures; a form's own Romanian message shows by the field, which takes the focus;
// a future withdrawal date is refused before anything is sent, and a message goes with its cause;
// what a form fills in by itself is no change to ask about, and a saved student opens at the top.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { navigateInApp, openPage, signIn } from './session.mjs';
import { baseUrl, dateInBucharest, demoSchool, parseRon, runSql, sqlRows, todayInBucharest } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const dmy = (iso) => `${iso.slice(8, 10)}.${iso.slice(5, 7)}.${iso.slice(0, 4)}`;
const uniqueName = (stem) => `${stem}${randomUUID().replace(/[^a-f]/g, '').slice(0, 6)}`;

let cnpCounty = 10;
function freshCnp() {
  cnpCounty += 1;
  const body = `1950621${cnpCounty}${String(Math.floor(Math.random() * 1000)).padStart(3, '0')}`;
  const weights = [2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9];
  let control = [...body].reduce((sum, digit, i) => sum + Number(digit) * weights[i], 0) % 11;
  if (control === 10) control = 1;
  return `${body}${control}`;
}

/** A student with one enrolment and an invoice of three pending instalments, the first two past due. */
function studentWithInvoice(schoolId) {
  const studentId = randomUUID();
  const enrollmentId = randomUUID();
  const invoiceId = randomUUID();
  const lastName = uniqueName('Verificescu');
  runSql(`
    BEGIN;
    INSERT INTO public.students (id, school_id, first_name, last_name, category_id, enrollment_date, status)
    VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Dana', ${quote(lastName)}, 'd0000000-0000-4000-8000-000000000101', '2025-01-31', 'active');
    INSERT INTO public.student_enrollments (id, school_id, student_id, category_id, enrollment_date, status)
    VALUES (${quote(enrollmentId)}, ${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000101', '2025-01-31', 'active');
    INSERT INTO public.student_invoices (id, school_id, student_id, enrollment_id, invoice_number, invoice_date, base_price, total_price)
    VALUES (${quote(invoiceId)}, ${quote(schoolId)}, ${quote(studentId)}, ${quote(enrollmentId)}, ${quote(uniqueName('E2E-'))}, '2025-01-31', 3000, 3000);
    INSERT INTO public.payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date, status)
    VALUES (${quote(schoolId)}, ${quote(invoiceId)}, 1, 1000, '2025-01-31', 'pending'),
           (${quote(schoolId)}, ${quote(invoiceId)}, 2, 1000, '2025-03-02', 'pending'),
           (${quote(schoolId)}, ${quote(invoiceId)}, 3, 1000, '2099-01-01', 'pending');
    COMMIT;`);
  return { studentId, invoiceId, lastName };
}

const paymentsOf = (invoiceId) =>
  sqlRows(`SELECT payment_date::text FROM public.payments WHERE student_invoice_id = ${quote(invoiceId)} ORDER BY created_at;`).map(([d]) => d);

/** "Factură nouă" for the student of that last name, with the default preset and the first service chosen. */
async function startNewInvoice(page, lastName) {
  await page.goto(`${baseUrl}/dashboard/payments/new`);
  await page.waitForFunction(() => document.querySelector('#new-invoice-preset')?.selectedOptions[0]?.textContent?.includes('(implicit)'));
  const search = page.getByLabel('Cursant *');
  await search.fill(lastName.slice(0, 1));
  await search.pressSequentially(lastName.slice(1, 8));
  await page.getByRole('option', { name: new RegExp(lastName) }).click();
  await page.getByTestId('chosen-student').waitFor();
  await page.getByLabel('Categorie *').selectOption({ index: 1 });
}

/** Waits until the field of that id has the focus. */
const focusReaches = (page, id) => page.waitForFunction((wanted) => document.activeElement?.id === wanted, id);

describe('what the office types is what is stored', () => {
  let demo;
  let schoolId;
  before(() => {
    demo = demoSchool();
    schoolId = demo.schoolId;
  });

  it('shows refreshed statuses, refuses unreadable payment dates, and the home page follows a payment', async () => {
    const { invoiceId } = studentWithInvoice(schoolId);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.getByTestId('stat-overdue-payments').waitFor();
      const overdueBefore = parseRon(await page.getByTestId('stat-overdue-payments').innerText());

      await navigateInApp(page, `/dashboard/payments/${invoiceId}`);
      const rows = page.getByTestId('installment-row');
      await rows.first().waitFor();
      // Brought up to today before they are shown: two past due, one still waiting.
      assert.deepEqual(
        await rows.evaluateAll((trs) => trs.map((tr) => tr.querySelector('td:nth-child(4)').innerText.trim())),
        ['Întârziat', 'Întârziat', 'În așteptare']
      );

      await rows.first().getByRole('button', { name: 'Înregistrează plata' }).click();
      const dialog = page.getByRole('dialog', { name: 'Înregistrează plată' });
      const date = dialog.getByLabel('Data plății');
      const save = dialog.getByRole('button', { name: 'Înregistrează plata' });
      for (const [typed, message] of [
        ['31.02.2026', 'Dată invalidă. Folosiți formatul ZZ.LL.AAAA'],
        ['01.01.1800', 'Data este în afara intervalului permis'],
        ['', 'Data plății este obligatorie']
      ]) {
        await date.fill(typed);
        // Leaving the field first, as the office does: its message must not move the button under the pointer.
        await date.press('Tab');
        await save.click();
        await dialog.getByText(message, { exact: true }).waitFor();
        await focusReaches(page, 'payment-date');
        await page.keyboard.press('Escape');
        assert.deepEqual(paymentsOf(invoiceId), [], `nothing is recorded with "${typed}"`);
      }
      // A readable date clears the message, and it is the date stored.
      await date.fill('15.03.2025');
      await dialog.getByText('Data plății este obligatorie').waitFor({ state: 'detached' });
      await save.click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(paymentsOf(invoiceId), ['2025-03-15']);

      // The home page's figure is read afresh, not kept from before the payment.
      await page.getByRole('navigation', { name: 'Meniu principal' }).getByRole('link', { name: 'Panou Principal' }).click();
      await page.waitForURL(`${baseUrl}/dashboard`);
      await page.waitForFunction(
        (expected) => {
          const text = document.querySelector('[data-testid="stat-overdue-payments"]')?.textContent ?? '';
          return text.includes(expected);
        },
        new Intl.NumberFormat('ro-RO', { minimumFractionDigits: 2, useGrouping: 'always' }).format(overdueBefore - 1000)
      );
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('refuses a new invoice whose date cannot be read', async () => {
    const { lastName } = studentWithInvoice(schoolId);
    const { page, close } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await startNewInvoice(page, lastName);
      await page.getByTestId('plan-preview').waitFor();
      await page.getByLabel('Data facturii').fill('31.02.2025');
      await page.getByLabel('Data facturii').press('Tab');
      // No plan stands on a date that cannot be read.
      await page.getByTestId('plan-preview').waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Creează factură' }).click();
      await page.getByText('Dată invalidă. Folosiți formatul ZZ.LL.AAAA').waitFor();
      await focusReaches(page, 'new-invoice-date');
      assert.equal(page.url(), `${baseUrl}/dashboard/payments/new`);
      const [[count]] = sqlRows(`
        SELECT count(*) FROM public.student_invoices i JOIN public.students s ON s.id = i.student_id
         WHERE s.last_name = ${quote(lastName)};`);
      assert.equal(Number(count), 1, 'only the invoice made for the test');
    } finally {
      await close();
    }
  });

  it('gives two new-student forms saved at once two registration numbers', async () => {
    const first = await openPage();
    const second = await openPage();
    const names = [uniqueName('Testescu'), uniqueName('Treimi')];
    try {
      const forms = [first.page, second.page];
      for (const [i, page] of forms.entries()) {
        await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
        await page.goto(`${baseUrl}/dashboard/students/new`);
        await page.getByRole('heading', { name: 'Adaugă Cursant Nou' }).waitFor();
        // The proposed number, the default service and the preset have come.
        await page.waitForLoadState('networkidle');
        await page.getByLabel(/^Prenume/).fill(i === 0 ? 'Ion' : 'Ana');
        await page.getByLabel(/^Nume\s\*$/).fill(names[i]);
        await page.getByLabel(/^CNP/).fill(freshCnp());
      }
      await Promise.all(forms.map((page) => page.getByRole('button', { name: 'Adaugă Cursant', exact: true }).click()));
      const given = [];
      for (const page of forms) {
        const banner = page.getByRole('status').filter({ hasText: 'Cursant adăugat cu succes! Număr înregistrare:' });
        await banner.waitFor();
        given.push(/Număr înregistrare: (\S+)/.exec(await banner.innerText())[1]);
      }
      const stored = names.map((name) => sqlRows(`SELECT enrollment_number FROM public.students WHERE last_name = ${quote(name)};`)[0][0]);
      assert.deepEqual(stored, given);
      assert.notEqual(given[0], given[1]);
      // The first enrolment carries its student's number, and no live enrolment shares one.
      for (const name of names) {
        const [[student, enrollment]] = sqlRows(`
          SELECT s.enrollment_number, e.enrollment_number FROM public.students s
            JOIN public.student_enrollments e ON e.student_id = s.id WHERE s.last_name = ${quote(name)};`);
        assert.equal(enrollment, student);
      }
      const [[repeated]] = sqlRows(`
        SELECT count(*) FROM (SELECT enrollment_number FROM public.student_enrollments
                               WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL AND enrollment_number IS NOT NULL
                               GROUP BY enrollment_number HAVING count(*) > 1) AS twice;`);
      assert.equal(Number(repeated), 0);
    } finally {
      await first.close();
      await second.close();
    }
  });

  it('shows its own messages by the field and focuses the first field in error', async () => {
    const { page, close } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      // The vehicle dialog: no browser bubble stands before the plate's own message.
      await page.goto(`${baseUrl}/dashboard/settings/vehicles`);
      await page.getByRole('button', { name: 'Adaugă vehicul' }).click();
      const dialog = page.getByRole('dialog', { name: 'Vehicul nou' });
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await dialog.getByText('Număr de înmatriculare invalid (doar litere și cifre, ex: B-123-ABC)').waitFor();
      await focusReaches(page, 'vehicle-plate');
      // A date typed out of the day's calendar is named by its own field.
      await dialog.getByLabel('Număr înmatriculare *').fill('CJ-77-XYZ');
      await dialog.getByLabel('Expirare ITP').fill('31.04.2027');
      await dialog.getByRole('button', { name: 'Creează' }).click();
      await dialog.getByText('Dată invalidă. Folosiți formatul ZZ.LL.AAAA').waitFor();
      await focusReaches(page, 'vehicle-itp');
      await page.keyboard.press('Escape');

      // The school profile: a value longer than the documents hold (as one stored before the
      // bound reads back) is named by its field, which the save focuses; typing stops at the bound.
      await page.goto(`${baseUrl}/dashboard/settings`);
      const director = page.getByLabel('Director', { exact: true });
      await director.waitFor();
      assert.equal(await director.getAttribute('maxlength'), '60');
      await director.evaluate((input) => {
        input.value = 'Ș'.repeat(61);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
      await page.getByText('Numele directorului este prea lung (maximum 60 de caractere)').waitFor();
      await page.getByRole('button', { name: 'Salvează setările' }).click();
      await focusReaches(page, 'school-director');

      // The student form: an unreadable date in a lower section is brought into view and focused.
      await page.goto(`${baseUrl}/dashboard/students/new`);
      await page.getByRole('heading', { name: 'Adaugă Cursant Nou' }).waitFor();
      await page.getByLabel(/^Prenume/).fill('Ion');
      await page.getByLabel(/^Nume\s\*$/).fill(uniqueName('Datescu'));
      await page.getByLabel(/^CNP/).fill(freshCnp());
      await page.getByLabel('Cazier Judiciar - Valabil Până La').fill(dmy(todayInBucharest()).replace(/^\d\d/, '32'));
      await page.getByRole('heading', { name: 'Adaugă Cursant Nou' }).click();
      await page.getByRole('button', { name: 'Adaugă Cursant', exact: true }).click();
      await page.getByText('Dată invalidă. Folosiți formatul ZZ.LL.AAAA').waitFor();
      await focusReaches(page, 'criminal_record_valid_until');
    } finally {
      await close();
    }
  });

  it('refuses a future withdrawal date in the dialog and clears a message once its cause is gone', async () => {
    const { studentId, lastName } = studentWithInvoice(schoolId);
    const presetName = uniqueName('Plan ');
    const { page, close, errors } = await openPage();
    const sent = [];
    page.on('request', (request) => {
      if (/\/rest\/v1\/(rpc\/withdraw_enrollment|rpc\/create_invoice_with_installments|payment_presets)/.test(request.url()) && request.method() === 'POST') {
        sent.push(request.url());
      }
    });
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      // [case, opens the form and answers its scope, makes the fault and tries to save, message, removes the cause]
      const cases = [
        [
          'a withdrawal dated tomorrow',
          async () => {
            await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=enrollments`);
            await page.getByRole('button', { name: 'Retragere', exact: true }).click();
            const dialog = page.getByRole('dialog', { name: 'Retragere de la curs' });
            await dialog.getByTestId('withdrawal-preview').waitFor();
            await dialog.getByLabel(/Motivul retragerii/).fill('Mutare în alt oraș');
            return dialog;
          },
          async (dialog) => {
            await dialog.getByLabel('Data retragerii').fill(dateInBucharest(1));
            assert.equal(await dialog.getByRole('button', { name: 'Confirmă retragerea' }).isDisabled(), true);
            await dialog.getByRole('button', { name: 'Confirmă retragerea' }).click({ force: true });
          },
          'Data retragerii nu poate fi în viitor.',
          async (dialog) => {
            await dialog.getByLabel('Data retragerii').fill(todayInBucharest());
            assert.equal(await dialog.getByRole('button', { name: 'Confirmă retragerea' }).isEnabled(), true);
          }
        ],
        [
          'a negative discount on a new invoice',
          async () => {
            await startNewInvoice(page, lastName);
            return page.locator('main');
          },
          async (form) => {
            await form.getByLabel('Tip discount').selectOption({ label: 'Sumă fixă (RON)' });
            await form.getByLabel('Valoare discount').fill('-5');
            await form.getByRole('button', { name: 'Creează factură' }).click();
          },
          'Discountul nu poate fi negativ',
          (form) => form.getByLabel('Valoare discount').fill('5')
        ],
        [
          'a preset instalment of 0 %',
          async () => {
            await page.goto(`${baseUrl}/dashboard/settings/payment-presets`);
            await page.getByRole('button', { name: 'Adaugă preset' }).click();
            const dialog = page.getByRole('dialog', { name: 'Preset nou' });
            await dialog.getByLabel(/Nume preset/).fill(presetName);
            return dialog;
          },
          async (dialog) => {
            await dialog.getByRole('button', { name: '+ Adaugă rată' }).click();
            await dialog.getByRole('button', { name: 'Creează preset' }).click();
          },
          'Toate procentele trebuie să fie mai mari ca 0',
          (dialog) => dialog.getByRole('button', { name: 'Șterge rata de plată' }).last().click()
        ]
      ];
      for (const [name, open, provoke, message, removeCause] of cases) {
        const scope = await open();
        await provoke(scope);
        await scope.getByText(message, { exact: true }).waitFor();
        await removeCause(scope);
        await scope.getByText(message, { exact: true }).waitFor({ state: 'detached' });
        assert.deepEqual(sent, [], `nothing is sent for ${name}`);
      }
      const [[invoices, withdrawn, presets]] = sqlRows(`
        SELECT (SELECT count(*) FROM public.student_invoices WHERE student_id = ${quote(studentId)}),
               (SELECT count(*) FROM public.student_enrollments WHERE student_id = ${quote(studentId)} AND status = 'withdrawn'),
               (SELECT count(*) FROM public.payment_presets WHERE school_id = ${quote(schoolId)} AND name = ${quote(presetName)});`);
      assert.deepEqual([invoices, withdrawn, presets], ['1', '0', '0']);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('leaves an untouched new-student form without asking, and opens a saved student at the top of the file', async () => {
    const { page, close, errors } = await openPage();
    const lastName = uniqueName('Sus');
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const openForm = async () => {
        await page.goto(`${baseUrl}/dashboard/students/new`);
        await page.getByRole('heading', { name: 'Adaugă Cursant Nou' }).waitFor();
        // What the form fills in by itself (the proposed number, the service, the preset) has come.
        await page.waitForLoadState('networkidle');
      };
      const cancel = () => page.getByRole('button', { name: 'Anulează', exact: true }).click();

      await openForm();
      await cancel();
      await page.waitForURL(`${baseUrl}/dashboard/students`);
      assert.equal(await page.getByText('Ai modificări nesalvate').count(), 0);

      // A typed value is a change: leaving asks, and staying keeps it.
      await openForm();
      await page.getByLabel(/^Prenume/).fill('Ion');
      await cancel();
      await page.getByText('Ai modificări nesalvate. Sigur vrei să anulezi?').waitFor();
      await page.getByText('Continuă editarea', { exact: true }).click();
      assert.equal(await page.getByLabel(/^Prenume/).inputValue(), 'Ion');

      // Saved from the bottom of the form, the file opens with its header in view.
      await page.getByLabel(/^Nume\s\*$/).fill(lastName);
      await page.getByLabel(/^CNP/).fill(freshCnp());
      const save = page.getByRole('button', { name: 'Adaugă Cursant', exact: true });
      await save.scrollIntoViewIfNeeded();
      assert.ok(await page.evaluate(() => document.querySelector('main').scrollTop > 0), 'the form was scrolled down');
      await save.click();
      await page.waitForURL(/\/dashboard\/students\/[0-9a-f-]{36}$/);
      const header = page.getByRole('heading', { level: 1, name: `Ion ${lastName}` });
      await header.waitFor();
      assert.equal(await page.evaluate(() => document.querySelector('main').scrollTop), 0);
      const box = await header.boundingBox();
      assert.ok(box && box.y >= 0, `the header is in view (top ${box?.y})`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
