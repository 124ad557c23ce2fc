import { describe, expect, it } from 'vitest';
import {
  activeServiceCodes,
  computeWithdrawalPreview,
  needsTrailer,
  pickDefaultEnrollment,
  vehicleAssignment,
  vehicleFits
} from './rules';
import { splitInstallments, toBani } from '$lib/helpers/money';

describe('vehicles and trailers', () => {
  it.each([
    ['B', 'B', true],
    ['B', 'BE', true],
    ['BE', 'B', false],
    ['C1', 'C1E', true],
    ['D', 'DE', true],
    ['C', 'DE', false],
    ['Tr', 'Tr', true],
    ['T', 'Tr', false],
    ['', 'B', true],
    [null, 'CE', true],
    ['B', '', true]
  ])('a %s vehicle fits %s: %s', (vehicle, service, fits) => {
    expect(vehicleFits(vehicle, service)).toBe(fits);
  });

  it('knows the six trailer categories', () => {
    const codes = ['AM', 'A1', 'A2', 'A', 'B1', 'B', 'BE', 'C1', 'C1E', 'C', 'CE', 'D1', 'D1E', 'D', 'DE', 'D*', 'Tr', 'Tb', 'Tv'];
    expect(codes.filter(needsTrailer)).toEqual(['BE', 'C1E', 'CE', 'D1E', 'DE', 'Tr']);
  });

  it('refuses a vehicle that does not fit only when the check is on, and drops a trailer the service needs not', () => {
    expect(vehicleAssignment('B', 'v1', 't1', 'C', true)).toEqual({
      error: 'Autovehiculul selectat (categoria C) nu poate fi folosit pentru categoria B.'
    });
    expect(vehicleAssignment('B', 'v1', 't1', 'C', false)).toEqual({ error: null, vehicle_id: 'v1', trailer_id: null });
    expect(vehicleAssignment('BE', 'v1', 't1', 'B', true)).toEqual({ error: null, vehicle_id: 'v1', trailer_id: 't1' });
    expect(vehicleAssignment('BE', '', '', null, true)).toEqual({ error: null, vehicle_id: null, trailer_id: null });
  });
});

describe('default enrolment', () => {
  it.each([
    [[{ id: 'a', status: 'active' }, { id: 'b', status: 'withdrawn' }], { id: 'a', needsChoice: false }],
    [[{ id: 'b', status: 'withdrawn' }], { id: null, needsChoice: false }],
    [[], { id: null, needsChoice: false }],
    [[{ id: 'a', status: 'active' }, { id: 'c', status: 'completed' }], { id: null, needsChoice: true }]
  ])('%j', (rows, expected) => {
    expect(pickDefaultEnrollment(rows)).toEqual(expected);
  });
});

describe('active service codes of the file header', () => {
  const row = (id: string, status: string | null, date: string | null, code: string | null) => ({
    id,
    status,
    enrollment_date: date,
    category: code === null ? null : { code }
  });
  it.each([
    ['oldest enrolment first, whatever the read order', [row('2', 'active', '2025-03-01', 'C'), row('1', 'active', '2025-01-10', 'B')], ['B', 'C']],
    ['the same date is ordered by id', [row('b', 'active', '2025-01-10', 'C'), row('a', 'active', '2025-01-10', 'A')], ['A', 'C']],
    ['only active ones count', [row('1', 'withdrawn', '2025-01-01', 'B'), row('2', 'pending', '2025-01-02', 'C'), row('3', 'active', '2025-01-03', 'CE')], ['CE']],
    ['a code appears once', [row('1', 'active', '2025-01-01', 'B'), row('2', 'active', '2025-02-01', 'C'), row('3', 'active', '2025-03-01', 'B')], ['B', 'C']],
    ['an enrolment without a date comes last', [row('1', 'active', null, 'A'), row('2', 'active', '2025-01-02', 'B')], ['B', 'A']],
    ['a missing service or code is skipped', [row('1', 'active', '2025-01-01', null), row('2', 'active', '2025-01-02', '')], []],
    ['none', [], []]
  ])('%s', (_, rows, expected) => {
    expect(activeServiceCodes(rows)).toEqual(expected);
  });
});

describe('withdrawal preview', () => {
  const row = (id: string, n: number, amount: number | string, paid: number | string, status = 'pending') => ({
    id, installment_number: n, amount, paid_amount: paid, status, due_date: `2026-0${n}-01`
  });

  it('keeps what was paid and cancels the rest, marking a partly paid instalment', () => {
    const preview = computeWithdrawalPreview([row('a', 1, 300, 300, 'paid'), row('b', 2, 350, 100), row('c', 3, 350, 0)]);
    expect(preview.paidTotal).toBe(400);
    expect(preview.cancelTotal).toBe(600);
    expect(preview.items).toEqual([
      { id: 'b', installmentNumber: 2, dueDate: '2026-02-01', cancelAmount: 250, split: true },
      { id: 'c', installmentNumber: 3, dueDate: '2026-03-01', cancelAmount: 350, split: false }
    ]);
  });

  it('leaves cancelled instalments out of both totals and adds in whole bani', () => {
    const preview = computeWithdrawalPreview([
      row('a', 1, '0.10', '0.00'),
      row('b', 2, '0.20', '0.00'),
      row('c', 3, 500, 120.5, 'cancelled')
    ]);
    expect(preview).toEqual(expect.objectContaining({ paidTotal: 0, cancelTotal: 0.3 }));
    expect(preview.items.map((item) => item.id)).toEqual(['a', 'b']);
  });
});

describe('instalment split of a new student invoice', () => {
  const plan = (...percents: number[]) => percents.map((percent, i) => ({ label: `Rata ${i + 1}`, percent, due_days: i * 30 }));

  it.each([
    [999, plan(30, 35, 35), [299.7, 349.65, 349.65]],
    [1000, plan(33.33, 33.33, 33.34), [333.3, 333.3, 333.4]],
    [100, plan(33.33, 33.33, 33.34), [33.33, 33.33, 33.34]],
    [1234.56, plan(50, 50), [617.28, 617.28]],
    [0.01, plan(50, 50), [0.01, 0]]
  ])('%d split by the plan', (total, parts, expected) => {
    const amounts = splitInstallments(total, parts);
    expect(amounts).toEqual(expected);
    expect(amounts.reduce((sum, amount) => sum + toBani(amount), 0)).toBe(toBani(total));
  });
});
