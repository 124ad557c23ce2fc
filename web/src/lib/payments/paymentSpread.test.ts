import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { amountMessage, openInstallments, spreadDiffersFromChosen, spreadPayment, totalOutstanding, type SpreadInstallment } from './paymentSpread';

const row = (id: string, n: number, amount: number, paid: number, due: string, status = 'pending'): SpreadInstallment => ({
  id, installment_number: n, amount, paid_amount: paid, due_date: due, status
});

// 300 due 1 March, 300 due 1 April, 400 cancelled.
const plan = [row('c', 3, 400, 0, '2026-02-01', 'cancelled'), row('b', 2, 300, 0, '2026-04-01'), row('a', 1, 300, 0, '2026-03-01')];

describe('payment spread', () => {
  it('leaves out cancelled and paid rows and orders by due date, then number', () => {
    const rows = [...plan, row('p', 4, 100, 100, '2026-01-01', 'paid'), row('d', 6, 50, 0, '2026-05-01'), row('e', 5, 50, 0, '2026-05-01')];
    expect(openInstallments(rows).map((r) => r.id)).toEqual(['a', 'b', 'e', 'd']);
    expect(totalOutstanding(plan)).toBe(600);
  });

  it.each([
    ['exact remainder of the chosen row', 300, [['a', 300, true]], false],
    ['partial', 120.5, [['a', 120.5, false]], true],
    ['spans two instalments', 450, [['a', 300, true], ['b', 150, false]], true],
    ['the whole outstanding', 600, [['a', 300, true], ['b', 300, true]], true],
    ['one ban', 0.01, [['a', 0.01, false]], true]
  ] as const)('%s', (_name, amount, expected, differs) => {
    const lines = spreadPayment(amount, plan);
    expect(lines.map((l) => [l.row.id, l.part, l.completes])).toEqual(expected);
    expect(spreadDiffersFromChosen(lines, plan[2])).toBe(differs);
  });

  it('rounds to the ban: paid parts in decimals that do not add up in binary', () => {
    const rows = [row('a', 1, 333.33, 0.1, '2026-03-01'), row('b', 2, 333.33, 0.2, '2026-04-01'), row('c', 3, 333.34, 0, '2026-05-01')];
    expect(totalOutstanding(rows)).toBe(999.7);
    const lines = spreadPayment(999.7, rows);
    expect(lines.map((l) => l.part)).toEqual([333.23, 333.13, 333.34]);
    expect(lines.every((l) => l.completes)).toBe(true);
  });

  it('refuses amounts over the outstanding total, empty, zero and finer than a ban', () => {
    expect(amountMessage(600.01, plan)).toBe('Suma depășește totalul restant cu 0,01 RON');
    expect(spreadPayment(600.01, plan)).toEqual([]);
    expect(amountMessage(null, plan)).toBe('Introduceți o sumă validă');
    expect(amountMessage(0, plan)).toBe('Suma trebuie să fie mai mare decât 0');
    expect(amountMessage(10.005, plan)).toBe('Suma poate avea cel mult 2 zecimale');
    expect(spreadPayment(null, plan)).toEqual([]);
  });

  it('a chosen later row still fills the earliest first', () => {
    const lines = spreadPayment(300, plan);
    expect(spreadDiffersFromChosen(lines, plan[1])).toBe(true);
  });
});

// The cases record_payment is tested against too (backend/tests/sql/payment_spread.test.sql).
interface SharedCase {
  name: string;
  installments: Array<{ number: number; amount: number; paid: number; due: string; status: string }>;
  amount: number;
  parts?: Record<string, number>;
  refused?: boolean;
}
const shared: { cases: SharedCase[] } = JSON.parse(
  readFileSync(new URL('../../../../tests/fixtures/payment_spread/cases.json', import.meta.url), 'utf8')
);

describe('payment spread as the backend books it', () => {
  it.each(shared.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const rows = c.installments.map((i) => row(String(i.number), i.number, i.amount, i.paid, i.due, i.status));
    const lines = spreadPayment(c.amount, rows);
    if (c.refused) {
      expect(amountMessage(c.amount, rows)).not.toBeNull();
      expect(lines).toEqual([]);
    } else {
      expect(Object.fromEntries(lines.map((l) => [String(l.row.installment_number), l.part]))).toEqual(c.parts);
    }
  });
});
