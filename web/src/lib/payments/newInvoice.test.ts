import { describe, expect, it } from 'vitest';
import { toBani } from '$lib/helpers/money';
import { invoiceTotal, newInvoiceProblem, planPreview, type NewInvoiceCheck } from './newInvoice';

const plan = (...parts: Array<[number, number]>) => parts.map(([percent, due_days], i) => ({ label: `Rata ${i + 1}`, percent, due_days }));
const sumBani = (amounts: number[]) => amounts.reduce((sum, a) => sum + toBani(a), 0);

describe('invoice total after the discount', () => {
  it.each([
    [1500, null, 50, 1500],
    [1500, 'fixed', 150, 1350],
    [1500, 'percent', 10, 1350],
    [1500, 'fixed', 1500, 0],
    [1500, 'percent', 100, 0],
    [999.99, 'percent', 15, 849.99],
    [1234.56, 'percent', 12.5, 1080.24],
    [1000, 'fixed', null, 1000]
  ] as const)('%s with %s %s gives %s', (base, type, value, expected) => {
    expect(invoiceTotal(base, type, value)).toBe(expected);
  });
});

describe('plan preview', () => {
  it('splits 30/30/40 of 1000.01 into 300, 300 and 400.01, the remainder on the last', () => {
    const lines = planPreview(1000.01, plan([30, 0], [30, 30], [40, 60]), '2026-02-01');
    expect(lines.map((l) => l.amount)).toEqual([300, 300, 400.01]);
    expect(lines.map((l) => [l.installment_number, l.label, l.percent])).toEqual([
      [1, 'Rata 1', 30],
      [2, 'Rata 2', 30],
      [3, 'Rata 3', 40]
    ]);
  });

  it.each([
    [849.99, plan([33.33, 0], [33.33, 30], [33.34, 60])],
    [1080.24, plan([50, 0], [50, 30])],
    [0.05, plan([33.33, 0], [33.33, 30], [33.34, 60])],
    [2800, plan([25, 0], [25, 30], [25, 60], [25, 90])],
    [1234.57, plan([10, 0], [20, 10], [30, 20], [40, 30])]
  ])('the amounts of %s add up to the total to the ban', (total, preset) => {
    const lines = planPreview(total, preset, '2026-05-10');
    expect(lines).toHaveLength(preset.length);
    expect(sumBani(lines.map((l) => l.amount))).toBe(toBani(total));
  });

  it('counts due dates in calendar days, across both clock changes and month ends', () => {
    // Summer time starts on 29 March 2026 and ends on 25 October 2026 in Bucharest.
    const spring = planPreview(900, plan([33, 0], [33, 9], [34, 10]), '2026-03-20');
    expect(spring.map((l) => l.due_date)).toEqual(['2026-03-20', '2026-03-29', '2026-03-30']);
    const autumn = planPreview(900, plan([50, 5], [50, 6]), '2026-10-20');
    expect(autumn.map((l) => l.due_date)).toEqual(['2026-10-25', '2026-10-26']);
    expect(planPreview(100, plan([100, 30]), '2026-01-31')[0].due_date).toBe('2026-03-02');
    expect(planPreview(100, plan([100, 30]), '2028-01-31')[0].due_date).toBe('2028-03-01');
    expect(planPreview(100, plan([100, 365]), '2026-12-31')[0].due_date).toBe('2027-12-31');
  });

  it('shows nothing for a total of 0, without a plan or without a readable date', () => {
    expect(planPreview(invoiceTotal(1500, 'fixed', 1500), plan([100, 0]), '2026-05-10')).toEqual([]);
    expect(planPreview(1500, null, '2026-05-10')).toEqual([]);
    expect(planPreview(1500, [], '2026-05-10')).toEqual([]);
    expect(planPreview(1500, plan([100, 0]), '')).toEqual([]);
  });
});

describe('checks before creating', () => {
  const ready: NewInvoiceCheck = {
    studentId: 's1',
    enrollmentsLoadedForStudent: true,
    enrollmentChoiceMissing: false,
    categoryId: 'c1',
    presetId: 'p1',
    basePrice: 1500,
    discountType: null,
    discountValue: 0
  };

  it.each([
    [{}, null],
    [{ studentId: '', categoryId: '' }, 'Selectați un cursant'],
    [{ enrollmentsLoadedForStudent: false, categoryId: '' }, 'Înscrierile cursantului nu au putut fi încărcate. Selectați din nou cursantul.'],
    [{ enrollmentChoiceMissing: true, presetId: '' }, 'Selectați înscrierea pentru care se creează structura de plată.'],
    [{ categoryId: '', presetId: '' }, 'Selectați o categorie'],
    [{ presetId: '' }, 'Selectați un preset de plată'],
    [{ discountType: 'fixed', discountValue: -1 }, 'Discountul nu poate fi negativ'],
    [{ discountType: 'fixed', discountValue: 1500 }, null],
    [{ discountType: 'fixed', discountValue: 1500.01 }, 'Discountul nu poate depăși prețul de bază'],
    [{ discountType: 'percent', discountValue: 100 }, null],
    [{ discountType: 'percent', discountValue: 100.01 }, 'Discountul procentual nu poate depăși 100%'],
    [{ discountType: 'percent', discountValue: 150 }, 'Discountul procentual nu poate depăși 100%'],
    [{ discountType: 'fixed', discountValue: Number.NaN }, 'Introduceți o valoare validă a reducerii'],
    [{ discountType: 'percent', discountValue: Number.POSITIVE_INFINITY }, 'Introduceți o valoare validă a reducerii'],
    [{ discountType: null, discountValue: -5 }, null]
  ] as Array<[Partial<NewInvoiceCheck>, string | null]>)('%j gives %s', (change, expected) => {
    expect(newInvoiceProblem({ ...ready, ...change })).toBe(expected);
  });
});
