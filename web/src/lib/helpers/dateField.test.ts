import { describe, expect, it } from 'vitest';
import { dateTextProblem, invalidDateMessage, outOfRangeMessage } from './datePicker';
import { validityDaysLeft, validityEnded } from './dates';

describe('what a date field reports before a save', () => {
  const range = { min: '2026-01-01', max: '2030-12-31' };
  it.each([
    ['empty, optional', '', {}, '', ''],
    ['empty, required', '  ', {}, 'Data plății este obligatorie', 'Data plății este obligatorie'],
    ['a real day', '17.12.2026', range, '', ''],
    ['a day that does not exist', '31.02.2026', range, '', invalidDateMessage],
    ['half typed', '17.12.20', range, '', invalidDateMessage],
    ['another format', '2026-12-17', range, '', invalidDateMessage],
    ['after the maximum', '01.01.2031', range, '', outOfRangeMessage],
    ['before the minimum', '31.12.2025', range, '', outOfRangeMessage],
    ['the bounds themselves', '31.12.2030', range, '', ''],
    ['before the calendar begins', '01.01.1800', {}, '', outOfRangeMessage]
  ] as const)('%s', (_name, text, bounds, requiredMessage, problem) => {
    expect(dateTextProblem(text, bounds, requiredMessage)).toBe(problem);
  });
});

// The tests run in Bucharest time (UTC+2 in December).
describe('a validity end date holds through its whole local day', () => {
  it.each([
    ['the morning of the day', '2026-12-17', '2026-12-16T22:30:00Z', 0, false],
    ['the last minute of the day', '2026-12-17', '2026-12-17T21:59:00Z', 0, false],
    ['the next day', '2026-12-17', '2026-12-17T22:00:00Z', -1, true],
    ['tomorrow', '2026-12-18', '2026-12-17T10:00:00Z', 1, false],
    ['unreadable', '17.12.2026', '2026-12-17T10:00:00Z', null, false]
  ] as const)('%s', (_name, date, now, left, ended) => {
    expect(validityDaysLeft(date, new Date(now))).toBe(left);
    expect(validityEnded(date, new Date(now))).toBe(ended);
  });
});
