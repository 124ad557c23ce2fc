import { describe, expect, it } from 'vitest';
import { expiryBadge, filterCategoryCodes, formatStatValue, formatTrend, sortRows, statusLabel } from './tables';

describe('table sorting', () => {
  const rows = [
    { id: 1, name: 'Ion', amount: 10 },
    { id: 2, name: 'Ana', amount: 5 },
    { id: 3, name: 'Dan', amount: 10 },
    { id: 4, name: 'Șerban', amount: 2 }
  ];
  it('keeps equal values in their order in both directions', () => {
    expect(sortRows(rows, 'amount', 'asc').map((r) => r.id)).toEqual([4, 2, 1, 3]);
    expect(sortRows(rows, 'amount', 'desc').map((r) => r.id)).toEqual([1, 3, 2, 4]);
  });
  it('compares texts by character codes', () => {
    expect(sortRows(rows, 'name', 'asc').map((r) => r.name)).toEqual(['Ana', 'Dan', 'Ion', 'Șerban']);
  });
});

describe('cards and badges', () => {
  it('formats statistic values and trends', () => {
    expect(formatStatValue(12.345, 'percent')).toBe('12.3%');
    expect(formatStatValue(12345.6, 'currency')).toBe('12.345,60 RON');
    expect(formatStatValue(12345, 'number')).toBe('12.345');
    expect(formatStatValue('—', 'currency')).toBe('—');
    expect(formatTrend(-4.56)).toEqual({ arrow: '↓', color: 'text-red-600', text: '4.6%' });
    expect(formatTrend(0).arrow).toBe('→');
  });

  it.each([
    ['paid', undefined, 'Achitat'],
    ['active', undefined, 'Activ'],
    ['withdrawn', undefined, 'withdrawn'],
    ['paid', 'Plătit integral', 'Plătit integral']
  ])('statusLabel(%s, %s) = %s', (status, label, text) => {
    expect(statusLabel(status, label)).toBe(text);
  });

  // Looked at in the afternoon of 25 October 2026, the day the clocks go back.
  const afternoon = new Date(2026, 9, 25, 16, 0);
  it.each([
    [null, 'N/A', 'gray'],
    ['2026-10-24', 'Expirat cu 1 zile', 'red'],
    ['2026-10-25', '0 zile', 'yellow'],
    ['2026-11-24', '30 zile', 'yellow'],
    ['2026-11-25', '31 zile', 'green']
  ])('expiry %s shows %s in %s', (date, text, colour) => {
    const badge = expiryBadge(date, 30, afternoon);
    expect(badge.text).toBe(text);
    expect(badge.classes).toContain(colour);
  });

  it('filters licence codes in the order of the full list', () => {
    const all = ['AM', 'A1', 'A2', 'A', 'B1', 'B', 'BE', 'C1', 'C1E', 'C', 'CE'];
    expect(filterCategoryCodes(all, ['BE'], [], true)).toEqual(['B', 'BE']);
    expect(filterCategoryCodes(all, ['BE', 'C1E'], ['AM', ''], false)).toEqual(['AM', 'BE', 'C1E']);
    expect(filterCategoryCodes(all, [])).toEqual(all);
  });
});
