import { describe, expect, it } from 'vitest';
import { invoiceDetailStatus, invoiceListStatus, readDiscountType } from './invoiceStatus';
import { isBeforeToday } from '$lib/helpers/dates';

const today = '2026-05-10';
const row = (amount: number, paid: number, due: string, status: string) => ({ amount, paid_amount: paid, due_date: due, status });

describe('invoice status rules', () => {
  // [case, total, instalments, list rule, detail rule]
  it.each([
    ['no instalments', 1000, [], 'pending', 'pending'],
    ['no instalments, total 0: one rule for both', 0, [], 'paid', 'paid'],
    ['everything paid', 1000, [row(500, 500, '2026-04-01', 'paid'), row(500, 500, '2026-05-01', 'paid')], 'paid', 'paid'],
    ['all cancelled and unpaid', 1000, [row(500, 0, '2026-04-01', 'cancelled'), row(500, 0, '2026-05-01', 'cancelled')], 'paid', 'paid'],
    ['part paid, rest cancelled', 1000, [row(500, 500, '2026-04-01', 'paid'), row(500, 100, '2026-04-02', 'cancelled')], 'paid', 'paid'],
    ['due yesterday, stored pending', 1000, [row(500, 0, '2026-05-09', 'pending'), row(500, 0, '2026-06-09', 'pending')], 'overdue', 'pending'],
    ['due yesterday, stored overdue', 1000, [row(500, 0, '2026-05-09', 'overdue'), row(500, 0, '2026-06-09', 'pending')], 'overdue', 'overdue'],
    ['one ban short, due yesterday', 500, [row(500, 499.99, '2026-05-09', 'overdue')], 'overdue', 'overdue'],
    ['due today is not late', 500, [row(500, 0, '2026-05-10', 'pending')], 'pending', 'pending'],
    ['due date with a time of day', 500, [row(500, 0, '2026-05-09T23:30:00', 'pending')], 'overdue', 'pending'],
    ['late but cancelled, rest upcoming', 1000, [row(500, 0, '2026-05-01', 'cancelled'), row(500, 0, '2026-06-01', 'pending')], 'pending', 'pending'],
    ['late, stored paid (stale) but money short', 1000, [row(500, 0, '2026-05-01', 'paid'), row(500, 0, '2026-06-01', 'pending')], 'pending', 'pending']
  ] as const)('%s', (_, total, rows, list, detail) => {
    expect(invoiceListStatus(total, rows, today)).toBe(list);
    expect(invoiceDetailStatus(total, rows)).toBe(detail);
  });

  it('reads the earlier "percentage" discount type as "percent" and nothing else as a type', () => {
    expect(['fixed', 'percent', 'percentage', null, '', 'other'].map(readDiscountType)).toEqual(['fixed', 'percent', 'percent', null, null, null]);
  });
});

describe('day comparisons of the payments service', () => {
  it.each([
    ['2026-05-09', true],
    ['2026-05-10', false],
    ['2026-05-10T00:00:00+03:00', false],
    ['2026-05-09T23:59:59Z', true],
    ['', false],
    [null, false]
  ] as const)('isBeforeToday(%s) on 2026-05-10 is %s', (text, expected) => {
    expect(isBeforeToday(text, today)).toBe(expected);
  });
});
