import { describe, expect, it } from 'vitest';
import { receiptFileName, receiptValues } from './receiptValues';

describe('receipt values and file name', () => {
  it('escapes each value once and formats the amount, date and method', () => {
    const values = receiptValues(
      { name: 'Școala "A & B"', cui: null, reg_com: 'J12/1/2020', address: 'Str. <Mare>', city: 'Cluj', county: null },
      { id: 'p1', amount: 1234.5, payment_date: '2026-03-05', payment_method: 'wire', receipt_number: null, notes: "it's" },
      { invoice_number: 'INV-0007', student: { first_name: 'Ion', last_name: 'Popescu', cnp: '1900101123456' } }
    );
    expect(values).toMatchObject({
      'school.name': 'Școala &quot;A &amp; B&quot;',
      'school.cui': '',
      'school.address': 'Str. &lt;Mare&gt;',
      'student.full_name': 'Popescu Ion',
      'payment.amount': '1.234,50',
      'payment.date': '05.03.2026',
      'payment.method': 'Altele',
      'payment.notes': 'it&#39;s',
      'payment.receipt_number': ''
    });
  });

  it.each([
    [{ id: 'abcdef123456', receipt_number: 'A/12 b', payment_date: '2026-03-05' }, 'Chitanta_A_12_b_2026-03-05.pdf'],
    [{ id: 'abcdef12-3456', receipt_number: null, payment_date: '2026-03-05' }, 'Chitanta_abcdef12_2026-03-05.pdf'],
    [{ id: 'x', receipt_number: 'Ș-1', payment_date: '2026-12-01' }, 'Chitanta__-1_2026-12-01.pdf']
  ])('%j is saved as %s', (payment, expected) => {
    expect(receiptFileName(payment)).toBe(expected);
  });
});
