import { describe, expect, it } from 'vitest';
import {
  applyDiscount,
  computeDueDates,
  daysUntil,
  formatCurrency,
  formatPercent,
  percentOf,
  percentsSumTo100,
  remainingBalance,
  splitInstallments,
  statusBadgeClasses,
  toBani,
  paymentMethodLabel,
  recordedMethodLabel,
  validatePaymentAmount
} from './money';

const plan = (...percents: number[]) => percents.map((percent, i) => ({ label: `Rata ${i + 1}`, percent, due_days: i * 30 }));

describe('money display', () => {
  it.each([
    [12345.6, '12.345,60 RON'],
    [0, '0,00 RON'],
    [1234567.891, '1.234.567,89 RON'],
    [-5, '-5,00 RON']
  ])('formatCurrency(%s) = %s', (amount, shown) => {
    expect(formatCurrency(amount)).toBe(shown);
  });

  it('formatPercent keeps at most one decimal', () => {
    expect(formatPercent(12.345).replace(/\s/g, ' ')).toBe('12,3 %');
  });
});

describe('lei to bani', () => {
  // The rule written plainly: the product rounded to twelve significant digits, then halves up.
  const byText = (amount: number) => Math.round(Number((amount * 100).toPrecision(12)));

  it.each([
    [1.005, 101],
    [0.285, 29],
    [-1.005, -100],
    [2.675, 268],
    [12345678.915, 1234567892],
    [0.001, 0],
    [-0.004, -0],
    [99999999.995, 10000000000]
  ])('toBani(%s) = %s, as the rounding by text', (amount, bani) => {
    expect(toBani(amount)).toBe(bani);
    expect(toBani(amount)).toBe(byText(amount));
  });

  it('zero is zero bani, never -0', () => {
    expect(Object.is(toBani(-0), 0)).toBe(true);
    expect(Object.is(toBani(0), 0)).toBe(true);
  });

  it('agrees with the rounding by text over amounts with up to three decimals, halves included', () => {
    const differ: number[] = [];
    for (let thousandths = -200_000; thousandths <= 2_000_000; thousandths += 1) {
      const amount = thousandths / 1000;
      if (!Object.is(toBani(amount), byText(amount))) differ.push(amount);
    }
    for (const amount of [1e7 + 0.005, 123456789.125, 5e8 + 0.335, 0.1 + 0.2, 1e12 + 0.5, 1.0049999999]) {
      if (!Object.is(toBani(amount), byText(amount))) differ.push(amount);
    }
    expect(differ).toEqual([]);
    // Two million amounts: seconds of work on a busy machine, well past the default limit.
  }, 60_000);
});

describe('splitting in bani', () => {
  it.each([
    [1000, [30, 35, 35], [300, 350, 350]],
    [1000, [33.33, 33.33, 33.34], [333.3, 333.3, 333.4]],
    [100, [33.33, 33.33, 33.34], [33.33, 33.33, 33.34]],
    [100, [33.333, 33.333, 33.334], [33.33, 33.33, 33.34]],
    [0.1, [50, 50], [0.05, 0.05]],
    [1.01, [50, 50], [0.51, 0.5]],
    [2500.15, [100], [2500.15]]
  ])('splitInstallments(%s, %j) = %j and adds up', (total, percents, expected) => {
    const parts = splitInstallments(total, plan(...percents));
    expect(parts).toEqual(expected);
    expect(Math.round(parts.reduce((a, b) => a + b, 0) * 100)).toBe(Math.round(total * 100));
  });

  it.each([
    [1000, 'percent', 10, 900],
    [1000, 'fixed', 1500, 0],
    [1000, null, 50, 1000],
    [1000, 'percent', 0, 1000],
    [999.99, 'fixed', 0.99, 999]
  ])('applyDiscount(%s, %s, %s) = %s', (total, type, value, expected) => {
    expect(applyDiscount(total, type, value)).toBeCloseTo(expected, 9);
  });

  it('remainingBalance counts paid amounts and the unpaid part of cancelled rows', () => {
    expect(
      remainingBalance(1000, [
        { status: 'paid', amount: 300, paid_amount: 300 },
        { status: 'cancelled', amount: 700, paid_amount: 100 }
      ])
    ).toBe(0);
    expect(remainingBalance(0.3, [{ status: 'pending', amount: 0.3, paid_amount: 0.1 }])).toBe(0.2);
    expect(remainingBalance(null, [{ status: 'pending', amount: 5 }])).toBe(0);
  });

  it.each([
    [undefined, 10, 'Introduceți o sumă validă'],
    [Number.NaN, 10, 'Introduceți o sumă validă'],
    [Number.POSITIVE_INFINITY, 10, 'Introduceți o sumă validă'],
    [0, 10, 'Suma trebuie să fie mai mare decât 0'],
    [-1, 10, 'Suma trebuie să fie mai mare decât 0'],
    [0.005, 10, 'Suma poate avea cel mult 2 zecimale'],
    [10.01, 10, 'Suma depășește totalul restant cu 0,01 RON'],
    [0.3, 0.1 + 0.2, null],
    [10, 10, null]
  ])('validatePaymentAmount(%s, %s) = %s', (amount, outstanding, expected) => {
    expect(validatePaymentAmount(amount, outstanding)).toBe(expected);
  });

  it('percent helpers, labels and badge classes', () => {
    expect(percentOf(1, 3)).toBe(33);
    expect(percentOf(5, 0)).toBe(0);
    expect(percentOf(150, 100)).toBe(100);
    expect(percentsSumTo100([])).toBe(false);
    expect(percentsSumTo100(plan(33.33, 33.33, 33.34))).toBe(true);
    expect(percentsSumTo100(plan(33.3, 33.3, 33.3))).toBe(false);
    expect(['cash', 'card', 'transfer', 'other', 'crypto', ''].map(paymentMethodLabel)).toEqual([
      'Numerar', 'Card', 'Transfer bancar', 'Altele', 'crypto', ''
    ]);
    expect(['cash', 'card', 'transfer', 'other', 'crypto', 'constructor', '', null].map(recordedMethodLabel)).toEqual([
      'Numerar', 'Card', 'Transfer bancar', 'Altele', 'Altele', 'Altele', 'Altele', 'Altele'
    ]);
    expect(['paid', 'pending', 'overdue', 'cancelled', 'active'].map(statusBadgeClasses)).toEqual([
      'bg-green-100 text-green-800',
      'bg-yellow-100 text-yellow-800',
      'bg-red-100 text-red-800',
      'bg-gray-100 text-gray-800',
      'bg-gray-100 text-gray-800'
    ]);
  });
});

// These run with TZ=Europe/Bucharest: clocks go forward on 2026-03-29 and back on 2026-10-25.
describe('calendar days across the clock changes', () => {
  it('runs in the Bucharest time zone', () => {
    expect(new Date(2026, 0, 15).getTimezoneOffset()).toBe(-120);
    expect(new Date(2026, 6, 15).getTimezoneOffset()).toBe(-180);
  });

  it.each([
    ['2026-03-20', 10, '2026-03-30'], // across the spring change
    ['2026-03-29', 0, '2026-03-29'],
    ['2026-03-28', 1, '2026-03-29'],
    ['2026-10-20', 10, '2026-10-30'], // across the autumn change
    ['2026-10-24', 1, '2026-10-25'],
    ['2026-01-31', 30, '2026-03-02'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2026-12-15', 30, '2027-01-14']
  ])('due date of %s plus %s days is %s', (start, days, due) => {
    expect(computeDueDates(start, [{ label: 'x', percent: 100, due_days: days }])).toEqual([due]);
  });

  it.each([
    ['2026-04-05', new Date(2026, 2, 28, 12), 8], // spring: a 23-hour day in between
    ['2026-11-01', new Date(2026, 9, 24, 12), 8], // autumn: a 25-hour day in between
    ['2026-11-01', new Date(2026, 9, 24, 0, 30), 8],
    ['2026-10-24', new Date(2026, 9, 24, 23, 59), 0],
    ['2026-10-23', new Date(2026, 9, 24, 15), -1],
    ['2026-03-29T12:00:00', new Date(2026, 2, 28, 23), 1]
  ])('daysUntil(%s) seen at %s is %s', (value, today, days) => {
    expect(daysUntil(value, today)).toBe(days);
  });
});
