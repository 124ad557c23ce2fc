// The payments and reports services against the real local backend (skipped when none was
// named at build time): a school with more invoices, instalments and payments than one
// answer of the backend holds gets every one of them into its figures.
import { beforeAll, describe, expect, it } from 'vitest';
import { anonKey, backendUrl, registerSchool } from '../../testing/registerSchool';

const INVOICES = 1100;
const PAID = 1050;

function must<T>(answer: { data: T | null; error: unknown }): T {
  if (answer.error) throw answer.error;
  return answer.data as T;
}

const pad = (n: number) => String(n).padStart(2, '0');
const localISO = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

describe.skipIf(!backendUrl || !anonKey)('payments and reports against the local backend', () => {
  let schoolId = '';
  let kept = '';
  let archived = '';
  // The invoices made for the fixture, by the name the test gives each (T-0 ... T-1099, T-D).
  const stored: Array<{ id: string; invoice_number: string }> = [];
  const today = localISO(new Date());
  const pastDue = localISO(new Date(Date.now() - 86_400_000 * 2));

  beforeAll(async () => {
    const school = await registerSchool(`Școala Plăți ${Date.now().toString(36)}`, 'pay');
    schoolId = school.schoolId;
    const { backendClient } = await import('$lib/session/backendClient');
    const signedIn = await backendClient.auth.signInWithPassword({ email: school.email, password: school.password });
    if (signedIn.error) throw signedIn.error;
    const category = must(
      await backendClient.from('categories').insert({ school_id: schoolId, code: 'B', name: 'Curs B', base_price: 10.01 }).select('id').single()
    ) as { id: string };
    const students = must(
      await backendClient
        .from('students')
        .insert([
          { school_id: schoolId, first_name: 'Ana', last_name: 'Multe', status: 'active' },
          { school_id: schoolId, first_name: 'Dan', last_name: 'Arhivat', status: 'active' }
        ])
        .select('id, first_name')
    ) as Array<{ id: string; first_name: string }>;
    kept = students.find((s) => s.first_name === 'Ana')!.id;
    archived = students.find((s) => s.first_name === 'Dan')!.id;
    must(
      await backendClient
        .from('student_enrollments')
        .insert([kept, archived].map((id) => ({ school_id: schoolId, student_id: id, category_id: category.id, enrollment_date: today, status: 'active' })))
    );

    // 1100 invoices of 10.01 for Ana (one instalment each, half of them due before today),
    // one of 99.99 for Dan, who is archived later.
    const invoices = Array.from({ length: INVOICES }, (_, i) => ({
      school_id: schoolId, student_id: kept, invoice_number: `T-${i}`, invoice_date: today, base_price: 10.01, total_price: 10.01
    }));
    invoices.push({ school_id: schoolId, student_id: archived, invoice_number: 'T-D', invoice_date: today, base_price: 99.99, total_price: 99.99 });
    // An invoice and its plan add up at every commit: each goes in with its one instalment.
    const { createInvoiceWithInstallments } = await import('./invoices');
    for (let i = 0; i < invoices.length; i += 25) {
      stored.push(
        ...(await Promise.all(
          invoices.slice(i, i + 25).map(async (invoice, k) => {
            const created = await createInvoiceWithInstallments({
              schoolId, studentId: invoice.student_id, enrollmentId: null, invoiceDate: today, basePrice: invoice.base_price,
              discountType: null, discountValue: 0, discountReason: null, totalPrice: invoice.total_price, paymentPresetId: null,
              installments: [{ amount: invoice.total_price, due_date: (i + k) % 2 === 0 ? pastDue : today }]
            });
            return { id: created.id, invoice_number: invoice.invoice_number };
          })
        ))
      );
    }

    // Payments through the procedure: 1050 of Ana's invoices and Dan's.
    const { recordPayment } = await import('./payments');
    const toPay = stored.filter((invoice) => invoice.invoice_number === 'T-D' || Number(invoice.invoice_number.slice(2)) < PAID);
    for (let i = 0; i < toPay.length; i += 25) {
      await Promise.all(
        toPay.slice(i, i + 25).map((invoice) =>
          recordPayment({
            schoolId, invoiceId: invoice.id, amount: invoice.invoice_number === 'T-D' ? 99.99 : 10.01,
            paymentDate: today, method: i % 2 ? 'card' : 'cash', receiptNumber: `  ${invoice.invoice_number}  `, notes: '   '
          })
        )
      );
    }
  }, 240_000);

  it('reads every invoice, instalment and payment past the row cap and sums them in bani', async () => {
    const { fetchAllInvoices, fetchAllInstallments, fetchAllPayments } = await import('./payments');
    const { toBani } = await import('$lib/helpers/money');
    const sumBani = async (filter: { studentIds?: string[] } = {}) =>
      (await fetchAllPayments<{ id: string; amount: number }>(schoolId, 'id, amount', filter)).reduce((sum, row) => sum + toBani(Number(row.amount)), 0);
    expect(await fetchAllInvoices(schoolId, 'id')).toHaveLength(INVOICES + 1);
    expect(await fetchAllInstallments(schoolId, 'id')).toHaveLength(INVOICES + 1);
    const payments = await fetchAllPayments<{ id: string; receipt_number: string }>(schoolId, 'id, receipt_number');
    expect(payments).toHaveLength(PAID + 1);
    expect(new Set(payments.map((p) => p.id)).size).toBe(PAID + 1);
    expect(payments.map((p) => p.id)).toEqual([...payments.map((p) => p.id)].sort());
    expect(payments.some((p) => p.receipt_number === 'T-0')).toBe(true);
    expect(await sumBani()).toBe(1_061_049); // 1050 × 10.01 + 99.99
    expect(await sumBani({ studentIds: [kept] })).toBe(1_051_050);
  }, 60_000);

  it('refuses a receipt number used before as its own error', async () => {
    const { recordPayment, DuplicateReceiptError } = await import('./payments');
    const open = stored.find((invoice) => invoice.invoice_number === `T-${INVOICES - 1}`)!;
    const attempt = recordPayment({ schoolId, invoiceId: open.id, amount: 1, paymentDate: today, method: 'cash', receiptNumber: 'T-5' });
    await expect(attempt).rejects.toBeInstanceOf(DuplicateReceiptError);
    await expect(attempt).rejects.toThrow('Numărul de chitanță există deja');
  });

  it('gives payment alerts for every unpaid instalment, however many', async () => {
    const { paymentStatusStore, getStudentPaymentAlert } = await import('./paymentAlerts');
    const { get } = await import('svelte/store');
    await paymentStatusStore.fetch(schoolId, true);
    const alert = get(getStudentPaymentAlert)(kept);
    expect(get(paymentStatusStore).error).toBeNull();
    expect(alert?.unpaidInstallments).toHaveLength(INVOICES - PAID);
    expect(alert?.level).toBe('overdue');
  }, 60_000);

  it('counts every invoice in the reports; an archived student leaves the students, not the money', async () => {
    const reports = await import('./reports');
    const before = await reports.getDashboardStats(schoolId, { from: today, to: today });
    expect(before).toMatchObject({
      totalStudents: 2, activeStudents: 2, invoicedThisYear: 11110.99, invoicedInPeriod: 11110.99,
      totalRevenue: 10610.49, revenueInPeriod: 10610.49
    });
    expect(before.completionRate).toBeCloseTo((1051 / 1101) * 100, 10);

    const { backendClient } = await import('$lib/session/backendClient');
    const stamp = new Date().toISOString();
    must(await backendClient.from('student_enrollments').update({ deleted_at: stamp }).eq('student_id', archived).eq('school_id', schoolId));
    must(await backendClient.from('students').update({ deleted_at: stamp }).eq('id', archived).eq('school_id', schoolId));

    const after = await reports.getDashboardStats(schoolId, { from: today, to: today });
    expect(after).toMatchObject({
      totalStudents: 1, activeStudents: 1, invoicedThisYear: 11110.99, invoicedInPeriod: 11110.99, totalRevenue: 10610.49, revenueInPeriod: 10610.49
    });
    expect(after.completionRate).toBeCloseTo((1051 / 1101) * 100, 10);

    const month = today.slice(0, 7);
    const revenue = await reports.getMonthlyRevenue(schoolId, 12, { from: `${month}-01`, to: today });
    expect(revenue.map((p) => p.value)).toEqual([10610.49]);
    const byMethod = await reports.getRevenueByPaymentMethod(schoolId, {});
    expect(byMethod.reduce((sum, m) => sum + Math.round(m.amount * 100), 0)).toBe(1061049);
    // The financial report's income card: the period's payments summed in bani, as the overview's card.
    expect((await reports.getPeriodPayments(schoolId, { from: today, to: today })).total).toBe(after.revenueInPeriod);
    expect(await reports.getRecentPayments(schoolId, 1200)).toHaveLength(PAID + 1);
    const overdue = await reports.getOverdueInstallments(schoolId);
    expect(overdue).toHaveLength(25);
    expect(overdue.every((row) => row.studentName === 'Ana Multe' && row.remainingAmount === 10.01 && row.daysOverdue! >= 1)).toBe(true);
    expect(await reports.getUpcomingInstallments(schoolId, 30)).toHaveLength(25);
    expect(await reports.getEnrollmentsByCategory(schoolId)).toMatchObject([{ code: 'B', count: 1, label: 'B' }]);
    const byCategory = await reports.getRevenueByCategory(schoolId, {});
    expect(byCategory).toMatchObject([{ id: 'unknown', name: 'Necategorizat' }]);
    expect(byCategory[0].revenue).toBeCloseTo(11110.99, 6);
    const progress = await reports.getStudentProgressReport(schoolId, { search: 'mul' });
    expect(progress).toMatchObject([{ name: 'Ana Multe', category: 'B', totalInvoiced: 11011, totalPaid: 10510.5 }]);
    expect(await reports.getStudentProgressReport(schoolId, { search: 'Multe,' })).toEqual([]);
    const totals = await reports.getSchoolPaymentTotals(schoolId);
    expect(totals).toMatchObject({ paid: PAID + 1, overdue: 25, pending: 25, overdueOutstanding: 250.25 });
  }, 120_000);

  it('writes an invoice with its instalments, or nothing', async () => {
    const { createInvoiceWithInstallments } = await import('./invoices');
    const { fetchAllInvoices } = await import('./payments');
    const base = {
      schoolId, studentId: kept, enrollmentId: null, invoiceDate: today, basePrice: 1000, discountType: null, discountValue: 0,
      discountReason: null, totalPrice: 1000, paymentPresetId: null
    } as const;
    const refused = createInvoiceWithInstallments({ ...base, installments: [{ amount: 600, due_date: today }, { amount: 399.99, due_date: today }] });
    await expect(refused).rejects.toMatchObject({ code: 'P0001' });
    const created = await createInvoiceWithInstallments({ ...base, installments: [{ amount: 600, due_date: today }, { amount: 400, due_date: today }] });
    // The refused attempt took no number: the next after the fixture's 1101 invoices.
    expect(created.invoice_number).toBe(`INV-${INVOICES + 2}`);
    const rows = await fetchAllInvoices<{ id: string; payment_schedule: Array<{ amount: number }> }>(schoolId, 'id, payment_schedule(amount)', {
      refine: (q) => q.eq('id', created.id)
    });
    expect(rows).toHaveLength(1);
    expect(rows[0].payment_schedule.map((r) => r.amount).sort()).toEqual([400, 600]);
  }, 60_000);

  it('tells a receipt number kept by a voided payment apart, and never takes blanks for a number', async () => {
    const { recordPayment, fetchAllPayments, DuplicateReceiptError } = await import('./payments');
    const { backendClient } = await import('$lib/session/backendClient');
    const paid = (await fetchAllPayments<{ id: string; receipt_number: string | null }>(schoolId, 'id, receipt_number')).find(
      (payment) => payment.receipt_number
    )!;
    must(await backendClient.rpc('void_payment', { p_payment_id: paid.id, p_reason: 'Greșeală' }));
    const open = stored.filter((invoice) => [`T-${INVOICES - 2}`, `T-${INVOICES - 3}`].includes(invoice.invoice_number));
    const reuse = recordPayment({ schoolId, invoiceId: open[0].id, amount: 1, paymentDate: today, method: 'cash', receiptNumber: paid.receipt_number });
    await expect(reuse).rejects.toBeInstanceOf(DuplicateReceiptError);
    await expect(reuse).rejects.toThrow('Numărul de chitanță există deja (poate aparține unei plăți anulate)');
    for (const invoice of open) {
      await expect(recordPayment({ schoolId, invoiceId: invoice.id, amount: 1, paymentDate: today, method: 'cash', receiptNumber: '   ' }))
        .resolves.toMatchObject({ success: true });
    }
    await expect(recordPayment({ schoolId, invoiceId: open[0].id, amount: 100, paymentDate: today, method: 'cash' }))
      .rejects.toThrow('Suma depășește totalul restant cu 90,99 RON');
  }, 60_000);
});
