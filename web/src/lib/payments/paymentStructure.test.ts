import { describe, expect, it } from 'vitest';
import { toBani } from '$lib/helpers/money';
import { discountAmount, finalPrice, invoicePlan, planInstallments, storedDiscount } from './paymentStructure';

const plan = (...percents: number[]) => percents.map((percent, i) => ({ label: `Rata ${i + 1}`, percent, due_days: i * 30 }));
const none = { enabled: false, kind: 'percentage' as const, value: 0 };

describe('first payment structure', () => {
  it.each([
    ['thirds on 1000', 1000, plan(33.33, 33.33, 33.34), [333.3, 333.3, 333.4]],
    ['30/35/35 on 999.99', 999.99, plan(30, 35, 35), [300, 350, 349.99]],
    ['a third each of 100', 100, plan(33.33, 33.33, 33.34), [33.33, 33.33, 33.34]],
    ['halves of an odd ban', 0.03, plan(50, 50), [0.02, 0.01]],
    ['one instalment', 1234.56, plan(100), [1234.56]]
  ])('%s', (_name, price, preset, expected) => {
    const rows = planInstallments(price, preset, '2026-01-10');
    expect(rows.map((r) => r.amount)).toEqual(expected);
    expect(rows.reduce((sum, r) => sum + toBani(r.amount), 0)).toBe(toBani(price));
  });

  it('counts due dates in calendar days from the start date', () => {
    expect(planInstallments(600, plan(50, 50), '2025-01-31').map((r) => r.due_date)).toEqual(['2025-01-31', '2025-03-02']);
  });

  it('a price of 0 has no instalments', () => {
    expect(planInstallments(0, plan(50, 50), '2026-01-01')).toEqual([]);
  });

  it.each([
    ['10 % of 2000', 2000, { enabled: true, kind: 'percentage' as const, value: 10 }, 200, 1800, 'percent', 10],
    ['ticked with 0', 2000, { enabled: true, kind: 'percentage' as const, value: 0 }, 0, 2000, null, 0],
    ['not ticked', 2000, { enabled: false, kind: 'fixed' as const, value: 300 }, 0, 2000, null, 0],
    ['fixed 300', 2000, { enabled: true, kind: 'fixed' as const, value: 300 }, 300, 1700, 'fixed', 300],
    ['fixed above the price', 200, { enabled: true, kind: 'fixed' as const, value: 300 }, 200, 0, 'fixed', 300],
    ['a third in percent, to the ban', 1000, { enabled: true, kind: 'percentage' as const, value: 33.333 }, 333.33, 666.67, 'percent', 33.333]
  ])('discount: %s', (_name, base, discount, amount, price, type, value) => {
    expect(discountAmount(base, discount)).toBe(amount);
    expect(finalPrice(base, discount)).toBe(price);
    expect(storedDiscount(discount, ' Student ')).toEqual({ discountType: type, discountValue: value, discountReason: type ? 'Student' : null });
  });

  it('discount of 10 % on 1000 with 30/35/35 gives 270, 315, 315', () => {
    const price = finalPrice(1000, { enabled: true, kind: 'percentage', value: 10 });
    expect(planInstallments(price, plan(30, 35, 35), '2026-01-01').map((r) => r.amount)).toEqual([270, 315, 315]);
    expect(finalPrice(1000, none)).toBe(1000);
  });

});

describe('the invoice from a preset', () => {
  const preset = { id: 'preset-1', installments: plan(30, 35, 35) };
  it.each([
    [
      'no discount (the new student)', 1000, undefined, '',
      { basePrice: 1000, discountType: null, discountValue: 0, discountReason: null, totalPrice: 1000 }, [300, 350, 350]
    ],
    [
      '10 % with a reason (enrolment, payment structure)', 1000, { enabled: true, kind: 'percentage', value: 10 }, ' fidelitate ',
      { basePrice: 1000, discountType: 'percent', discountValue: 10, discountReason: 'fidelitate', totalPrice: 900 }, [270, 315, 315]
    ],
    [
      'a fixed sum in bani', 999.99, { enabled: true, kind: 'fixed', value: 0.99 }, '',
      { basePrice: 999.99, discountType: 'fixed', discountValue: 0.99, discountReason: null, totalPrice: 999 }, [299.7, 349.65, 349.65]
    ],
    [
      'the whole price off leaves nothing to pay', 500, { enabled: true, kind: 'fixed', value: 800 }, '',
      { basePrice: 500, discountType: 'fixed', discountValue: 800, discountReason: null, totalPrice: 0 }, []
    ]
  ] as const)('%s', (_name, basePrice, discount, reason, columns, amounts) => {
    const built = invoicePlan({ basePrice, discount, discountReason: reason, preset, startDate: '2026-01-31' });
    expect(built).toMatchObject({ ...columns, paymentPresetId: 'preset-1' });
    expect(built.installments.map((i) => i.amount)).toEqual(amounts);
    expect(built.installments.reduce((sum, i) => sum + toBani(i.amount), 0)).toBe(toBani(built.totalPrice));
    if (amounts.length) expect(built.installments.map((i) => i.due_date)).toEqual(['2026-01-31', '2026-03-02', '2026-04-01']);
  });

  it('an unreadable start date gives no instalments rather than an error', () => {
    expect(invoicePlan({ basePrice: 100, preset, startDate: '' }).installments).toEqual([]);
  });
});
