import { describe, expect, it } from 'vitest';
import { computePaymentAlerts, type AlertSourceRow } from './paymentAlerts';

let next = 0;
const row = (student: string, due: string, amount = 500, paid = 0, number = 1): AlertSourceRow => ({
  id: `i${(next += 1)}`,
  installment_number: number,
  amount,
  paid_amount: paid,
  due_date: due,
  status: 'pending',
  student_invoices: { student_id: student }
});

// Local times in Europe/Bucharest (the tests run in it): summer time starts on 29 March 2026
// and ends on 25 October 2026, so a week from these days holds one clock change.
describe('the 7-day alert window counts calendar days across both clock changes', () => {
  it.each([
    ['autumn, early morning', new Date(2026, 9, 20, 0, 30), '2026-10-27', '2026-10-28'],
    ['autumn, late evening', new Date(2026, 9, 20, 23, 45), '2026-10-27', '2026-10-28'],
    ['autumn, on the day of the change', new Date(2026, 9, 25, 3, 30), '2026-11-01', '2026-11-02'],
    ['spring, early morning', new Date(2026, 2, 25, 0, 30), '2026-04-01', '2026-04-02'],
    ['spring, late evening', new Date(2026, 2, 25, 23, 45), '2026-04-01', '2026-04-02'],
    ['spring, on the day of the change', new Date(2026, 2, 29, 4, 30), '2026-04-05', '2026-04-06']
  ])('%s: due in 7 days is upcoming, in 8 days no alert', (_, now, seventh, eighth) => {
    const alerts = computePaymentAlerts([row('a', seventh), row('b', eighth)], now);
    expect(alerts.a?.level).toBe('upcoming');
    expect(alerts.b).toBeUndefined();
  });

  it.each([
    ['autumn', new Date(2026, 9, 26, 0, 10), '2026-10-25', '2026-10-26'],
    ['spring', new Date(2026, 2, 30, 0, 10), '2026-03-29', '2026-03-30']
  ])('%s: due yesterday is overdue, due today upcoming', (_, now, yesterday, todayText) => {
    const alerts = computePaymentAlerts([row('a', yesterday), row('b', todayText)], now);
    expect([alerts.a?.level, alerts.b?.level]).toEqual(['overdue', 'upcoming']);
  });
});

describe('payment alerts per student', () => {
  const now = new Date(2026, 4, 10, 12, 0);

  it('skips what is paid and keeps one ban left', () => {
    const alerts = computePaymentAlerts([row('paid', '2026-05-09', 500, 500), row('short', '2026-05-09', 500, 499.99)], now);
    expect(alerts.paid).toBeUndefined();
    expect(alerts.short).toMatchObject({ level: 'overdue', worstInstallment: { remaining: 0.01 } });
  });

  it('groups a student\'s instalments in due order, the overdue one first and worst', () => {
    const rows = [row('s', '2026-05-15', 300, 0, 3), row('s', '2026-05-12', 300, 0, 2), row('s', '2026-04-20', 400, 100, 1), row('s', '2026-06-30', 300, 0, 4)];
    const alert = computePaymentAlerts(rows, now).s;
    expect(alert.level).toBe('overdue');
    expect(alert.worstInstallment).toMatchObject({ installment_number: 1, remaining: 300 });
    expect(alert.unpaidInstallments.map((entry) => entry.installment_number)).toEqual([1, 2, 3]);
  });

  it('leaves out rows without a student or a readable due date', () => {
    const alerts = computePaymentAlerts([{ ...row('x', '2026-05-11'), student_invoices: null }, row('y', 'mâine')], now);
    expect(alerts).toEqual({});
  });
});
