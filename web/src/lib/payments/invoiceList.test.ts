import { describe, expect, it } from 'vitest';
import type { InvoiceListRow } from '$lib/services/invoices';
import { answeredByHead, discountText, filterInvoices, rowsOfTab, sortInvoices, tabCounts, type InvoiceFilters } from './invoiceList';

const invoice = (
  id: string, first: string, last: string, number: string, date: string, total: number,
  computed_status: InvoiceListRow['computed_status'], payment_methods: string[] = [], extra: Partial<InvoiceListRow> = {}
): InvoiceListRow => ({
  id, invoice_number: number, invoice_date: date, total_price: total, discount_type: null, discount_value: 0,
  student: { first_name: first, last_name: last, cnp: '1' }, computed_status, payment_methods, ...extra
});

// As the database answers them: newest created first.
const rows = [
  invoice('d', 'Zoe', 'Ăvram', 'INV-0004', '2026-05-10', 300, 'pending'),
  invoice('a', 'Ion', 'Popescu', 'INV-0001', '2026-05-01', 1000, 'pending', ['cash']),
  invoice('b', 'Ana', 'Ionescu', 'ION-12', '2026-04-01', 2000, 'overdue', [], { discount_type: 'percentage', discount_value: 10 }),
  invoice('c', 'Șerban', 'Albu', 'INV-0003', '2026-03-01', 500, 'paid', ['card'], { discount_type: 'fixed', discount_value: 150 })
];
const ids = (list: Array<{ id: string }>) => list.map((r) => r.id);

describe('invoice list rules', () => {
  it('counts each status for the tabs', () => {
    expect(tabCounts(rows)).toEqual({ all: 4, pending: 2, paid: 1, overdue: 1 });
  });

  it('searches names and invoice numbers in lower case; the tabs count what is kept', () => {
    const found = filterInvoices(rows, { search: 'ion', method: '', dateFrom: '', dateTo: '' });
    expect(ids(found).sort()).toEqual(['a', 'b']);
    expect(tabCounts(found)).toEqual({ all: 2, pending: 1, paid: 0, overdue: 1 });
    expect(ids(rowsOfTab(found, 'overdue'))).toEqual(['b']);
  });

  it('filters by a payment method of the invoice and by the invoice date range', () => {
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
  it('answers from the head only what the head holds: the counts while nothing is filtered, the rows of the opening view', () => {
    const head = { counts: tabCounts(rows), rows: sortInvoices(rows, 'date').slice(0, 2) };
    const none: InvoiceFilters = { search: '', method: '', dateFrom: '', dateTo: '' };
    const cases: Array<[string, Partial<InvoiceFilters>, Parameters<typeof answeredByHead>[2], Parameters<typeof answeredByHead>[3], boolean, boolean]> = [
      // what changes, filters, tab, sort, counts answered, rows answered
      ['the opening view', {}, 'all', 'date', true, true],
      ['another tab', {}, 'overdue', 'date', true, false],
      ['another sort', {}, 'all', 'amount', true, false],
      ['a search', { search: 'ion' }, 'all', 'date', false, false],
      ['a method', { method: 'card' }, 'all', 'date', false, false],
      ['a date range', { dateFrom: '2026-04-01' }, 'all', 'date', false, false]
    ];
    for (const [what, filters, tab, sort, counted, listed] of cases) {
      const answer = answeredByHead(head, { ...none, ...filters }, tab, sort);
      expect([what, answer.counts, answer.shown && ids(answer.shown)]).toEqual([what, counted ? head.counts : null, listed ? ['d', 'a'] : null]);
    }
    expect(answeredByHead(null, none, 'all', 'date')).toEqual({ counts: null, shown: null });
  });
});
