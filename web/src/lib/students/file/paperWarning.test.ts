import { describe, expect, it } from 'vitest';
import { paperWarning } from './paperWarning';

// 31 January, 10:00 in Bucharest (08:00 UTC): the month ends tomorrow.
const now = new Date('2026-01-31T08:00:00Z');

describe('paper warning band across a month end', () => {
  it.each([
    ['medical expired yesterday, card in 10 days: only the red medical notice', '2026-01-30', '2026-02-10', 'expired', 'Certificatul medical a expirat la 30.01.2026'],
    ['valid through today: expiring, not expired', '2026-01-31', null, 'expiring', 'Certificatul medical expiră în curând (31.01.2026)'],
    ['both expired', '2025-12-31', '2026-01-01', 'expired', 'Certificatul medical și cartea de identitate au expirat'],
    ['card expired, medical fine', '2027-01-01', '2026-01-15', 'expired', 'Cartea de identitate a expirat la 15.01.2026'],
    ['both expiring after the month end', '2026-02-01', '2026-02-28', 'expiring', 'Certificatul medical și cartea de identitate expiră în curând'],
    ['medical on the first of next month', '2026-02-01', null, 'expiring', 'Certificatul medical expiră în curând (01.02.2026)'],
    ['card on 2 March, its day beginning inside the window', null, '2026-03-02', 'expiring', 'Cartea de identitate expiră în curând (02.03.2026)'],
  ] as const)('%s', (_name, medical, id, level, message) => {
    expect(paperWarning(medical, id, now)).toEqual({ level, message });
  });

  it.each([
    ['nothing set', null, null],
    ['more than 30 days away (the window ends 2 March, 08:00 UTC)', '2026-03-03', '2026-04-01'],
    ['unreadable dates', 'soon', '31.01.2026']
  ] as const)('no band: %s', (_name, medical, id) => {
    expect(paperWarning(medical, id, now)).toBeNull();
  });
});
