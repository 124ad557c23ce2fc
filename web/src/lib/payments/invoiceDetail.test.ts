import { describe, expect, it } from 'vitest';
import { invoiceFigures } from './invoiceDetail';
import type { InvoiceInstallment } from '$lib/services/invoices';

const row = (amount: number, paid: number, status: string): InvoiceInstallment => ({
  id: `${amount}-${paid}-${status}`,
  school_id: 's',
  student_invoice_id: 'i',
  installment_number: 1,
  amount,
  due_date: '2026-01-01',
  paid_amount: paid,
  paid_date: null,
  status
});

describe("the invoice page's figures", () => {
  // [case, total, instalments, paid, remaining, progress, status]
  it.each([
    ['nothing paid', 1000, [row(650, 0, 'pending'), row(350, 0, 'pending')], 0, 1000, 0, 'pending'],
    ['first instalment paid', 1000, [row(650, 650, 'paid'), row(350, 0, 'pending')], 650, 350, 65, 'pending'],
    ['last instalment cancelled, the rest paid', 1000, [row(650, 650, 'paid'), row(350, 0, 'cancelled')], 650, 0, 100, 'paid'],
    ['cancelled instalment partly paid before', 1000, [row(500, 500, 'paid'), row(500, 100, 'cancelled')], 600, 0, 100, 'paid'],
    ['cancelled instalment, a live one still open', 1000, [row(300, 300, 'paid'), row(300, 0, 'cancelled'), row(400, 0, 'pending')], 300, 400, 43, 'pending'],
    ['every instalment cancelled', 1000, [row(500, 0, 'cancelled'), row(500, 0, 'cancelled')], 0, 0, 100, 'paid'],
    ['invoice of 0 lei', 0, [], 0, 0, 100, 'paid'],
    ['no instalments yet', 1000, [], 0, 1000, 0, 'pending'],
    ['one ban left never reads 100 %', 1000, [row(1000, 999.99, 'pending')], 999.99, 0.01, 99, 'pending'],
    ['paid in parts of bani', 0.3, [row(0.1, 0.1, 'paid'), row(0.2, 0.2, 'paid')], 0.3, 0, 100, 'paid']
  ] as const)('%s', (_, total, rows, paid, remaining, progress, status) => {
    expect(invoiceFigures(total, rows)).toEqual({ paid, remaining, progress, status });
  });
});
