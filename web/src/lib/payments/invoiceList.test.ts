import { describe, expect, it } from 'vitest';
import type { InvoiceInstallment, ListInvoice } from '$lib/services/invoices';
import { assembleInvoiceRows, discountText, filterInvoices, monthBounds, rowsOfTab, sortInvoices, tabCounts } from './invoiceList';

const invoice = (id: string, first: string, last: string, number: string, date: string, total: number, extra: Partial<ListInvoice> = {}): ListInvoice => ({
  id, school_id: 's', student_id: `st-${id}`, enrollment_id: null, invoice_number: number, invoice_date: date, base_price: total,
  discount_type: null, discount_value: 0, discount_reason: null, total_price: total, payment_preset_id: null,
  created_at: `${date}T10:00:00Z`, student: { id: `st-${id}`, first_name: first, last_name: last, cnp: '1' }, payment_preset: null, ...extra
});
const row = (id: string, invoiceId: string, n: number, amount: number, paid: number, due: string, status: string): InvoiceInstallment => ({
  id, school_id: 's', student_invoice_id: invoiceId, installment_number: n, amount, paid_amount: paid, due_date: due, paid_date: null, status
});

const today = '2026-05-15';
const invoices = [
  invoice('a', 'Ion', 'Popescu', 'INV-0001', '2026-05-01', 1000),
  invoice('b', 'Ana', 'Ionescu', 'ION-12', '2026-04-01', 2000, { discount_type: 'percentage', discount_value: 10 }),
  invoice('c', 'Șerban', 'Albu', 'INV-0003', '2026-03-01', 500, { discount_type: 'fixed', discount_value: 150 }),
  invoice('d', 'Zoe', 'Ăvram', 'INV-0004', '2026-05-10', 300)
];
const installments = [
  row('a1', 'a', 1, 500, 500, '2026-05-01', 'paid'),
  row('a2', 'a', 2, 500, 0, '2026-06-01', 'pending'),
  row('b1', 'b', 1, 1000, 0, '2026-05-14', 'pending'),
  row('b2', 'b', 2, 1000, 0, '2026-06-14', 'pending'),
  row('c1', 'c', 1, 500, 500, '2026-03-01', 'paid')
];
const payments = [
  { payment_schedule_id: 'a1', payment_method: 'cash' },
  { payment_schedule_id: 'c1', payment_method: 'card' }
];
const rows = assembleInvoiceRows(invoices, installments, payments, today);
const ids = (list: Array<{ id: string }>) => list.map((r) => r.id);

describe('invoice list rules', () => {
  it('computes each status by the list rule: no instalments pending, a past unpaid part overdue', () => {
    expect(Object.fromEntries(rows.map((r) => [r.id, r.computed_status]))).toEqual({ a: 'pending', b: 'overdue', c: 'paid', d: 'pending' });
    expect(tabCounts(rows)).toEqual({ all: 4, pending: 2, paid: 1, overdue: 1 });
  });

  it('searches names and invoice numbers in lower case; the tabs count what is kept', () => {
    const found = filterInvoices(rows, { search: 'ion', method: '', dateFrom: '', dateTo: '' });
    expect(ids(found).sort()).toEqual(['a', 'b']);
    expect(tabCounts(found)).toEqual({ all: 2, pending: 1, paid: 0, overdue: 1 });
    expect(ids(rowsOfTab(found, 'overdue'))).toEqual(['b']);
  });

  it('filters by a payment method booked to any instalment and by the invoice date range', () => {
    expect(ids(filterInvoices(rows, { search: '', method: 'card', dateFrom: '', dateTo: '' }))).toEqual(['c']);
    expect(ids(filterInvoices(rows, { search: '', method: '', dateFrom: '2026-04-01', dateTo: '2026-05-01' })).sort()).toEqual(['a', 'b']);
  });

  it('sorts by date (default), by amount and by student in Romanian order', () => {
    expect(ids(sortInvoices(rows, 'date'))).toEqual(['d', 'a', 'b', 'c']);
    expect(ids(sortInvoices(rows, 'amount'))).toEqual(['b', 'a', 'c', 'd']);
    expect(ids(sortInvoices(rows, 'student'))).toEqual(['c', 'd', 'b', 'a']);
  });

  it('shows the discount as a percentage, an amount or "-"', () => {
    expect(rows.map((r) => [r.id, discountText(r)])).toEqual([
      ['d', '-'], ['a', '-'], ['b', '10\u00a0%'], ['c', '150,00 RON']
    ]);
  });

  it('bounds the month, including February of a leap year', () => {
    expect(monthBounds('2028-02-10')).toEqual({ from: '2028-02-01', to: '2028-02-29' });
    expect(monthBounds('2026-12-31')).toEqual({ from: '2026-12-01', to: '2026-12-31' });
  });
});
