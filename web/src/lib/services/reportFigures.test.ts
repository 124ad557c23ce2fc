import { describe, expect, it } from 'vitest';
import {
  daysLate,
  expiryStatus,
  monthName,
  quotedFilterValue
} from './reportFigures';

describe('month names', () => {
  it('name a month by its first day as the charts show it', () => {
    expect(['2025-09-01', '2026-01-01', '2026-02-01'].map(monthName)).toEqual(['sept. 2025', 'ian. 2026', 'feb. 2026']);
  });
});

describe('expiries', () => {
  it.each([
    ['2026-05-10', 'expiring'],
    ['2026-05-09', 'expired'],
    ['2026-08-08', 'expiring'],
    ['2026-08-09', 'valid'],
    [null, 'not_set']
  ] as const)('a paper expiring on %s is %s (today 2026-05-10)', (date, status) => {
    expect(expiryStatus(date, '2026-05-10')).toEqual({ status, expiryDate: date });
  });

  it('quotes a search text so that commas and parentheses are literal', () => {
    expect(quotedFilterValue('%Pop, "Ion" (\\)%')).toBe('"%Pop, \\"Ion\\" (\\\\)%"');
  });
});

describe('report figures of a small school', () => {
  it('counts whole days late from the due date\'s UTC midnight', () => {
    const now = new Date(Date.UTC(2026, 2, 10, 12));
    expect([daysLate('2026-03-01', now), daysLate('2026-03-08', now), daysLate('2026-03-10', now)]).toEqual([9, 2, 0]);
  });
});
