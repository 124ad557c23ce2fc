import { describe, expect, it } from 'vitest';
import {
  categoriesText,
  categoryChoices,
  defaultPeriod,
  documentAlertText,
  enrollmentStatusText,
  meanCompletion,
  popularCategory,
  progressText,
  remainingTotal
} from './pageFigures';
import { instructorChartHeight, pieFillsFor, pieFills } from './charts';
import { loadSections, unknownErrorMessage } from './sections';

// A school's students report worked out by hand: two B categories (Curs Complet, Ore
// Suplimentare), one BE. Rows: Ana B-complet 125/5 → 65; Dan BE 50/50 → 50; Eva B-complet 0/10 → 5;
// Ion without a category 0/0 → 0. Mean of 65, 50, 5, 0 = 30.
const schoolCategories = [
  { id: 'cB', code: 'B', name: 'Curs Complet' },
  { id: 'cB2', code: 'B', name: 'Ore Suplimentare' },
  { id: 'cBE', code: 'BE', name: 'Curs Remorcă' }
];
const rows = [
  { categoryId: 'cBE', category: 'BE', categoryName: 'Curs Remorcă', theoryProgress: 50, practicalProgress: 50 },
  { categoryId: 'cB', category: 'B', categoryName: 'Curs Complet', theoryProgress: 125, practicalProgress: 5 },
  { categoryId: 'cB', category: 'B', categoryName: 'Curs Complet', theoryProgress: 0, practicalProgress: 10 },
  { categoryId: null, category: 'N/A', categoryName: 'N/A', theoryProgress: 0, practicalProgress: 0 }
];

describe('students report cards', () => {
  it('averages each row\'s theory and practical progress over the rows', () => {
    expect(meanCompletion(rows)).toBe(30);
    expect(meanCompletion([])).toBe(0);
  });

  it('names the most frequent category, with its name where the school repeats the code', () => {
    expect(popularCategory(rows, schoolCategories)).toBe('B (Curs Complet)');
    expect(popularCategory(rows, schoolCategories.filter((c) => c.id !== 'cB2'))).toBe('B');
    // A tie goes to the category met first; rows without a category are one group.
    expect(popularCategory(rows.slice(0, 2), schoolCategories)).toBe('BE');
    expect(popularCategory([rows[3], rows[3], rows[1]], schoolCategories)).toBe('N/A');
    expect(popularCategory([], schoolCategories)).toBe('N/A');
  });

  it('writes hours with the rounded percent, statuses in Romanian and the category choices by code', () => {
    expect(progressText('30/24', 125)).toBe('30/24 (125%)');
    expect(progressText('1.5/30', 5)).toBe('1.5/30 (5%)');
    expect(progressText('2/3', 66.666)).toBe('2/3 (67%)');
    expect(['active', 'pending', 'completed', 'suspended', 'withdrawn', 'enrolled', 'N/A'].map(enrollmentStatusText)).toEqual([
      'Activ', 'În așteptare', 'Finalizat', 'Suspendat', 'Retras', 'enrolled', 'N/A'
    ]);
    expect(
      categoryChoices([
        { id: 'c', code: 'C', name: 'Camion', is_active: true },
        { id: 'a', code: 'A', name: '', is_active: true },
        { id: 'x', code: 'B', name: 'Vechi', is_active: false }
      ])
    ).toEqual([
      { value: 'a', label: 'A - A' },
      { value: 'c', label: 'C - Camion' }
    ]);
  });
});

describe('financial and instructors cards', () => {
  it('adds what is left on the instalments to the ban', () => {
    // 0.1 + 0.2 in floating point is 0.30000000000000004; in bani it is exact.
    expect(remainingTotal([{ remainingAmount: 0.1 }, { remainingAmount: 0.2 }, { remainingAmount: 1234.56 }])).toBe(1234.86);
    expect(remainingTotal([])).toBe(0);
  });

  it.each([
    [0, '0'],
    [1, '1 instructor'],
    [3, '3 instructori']
  ])('document alerts for %i: %s', (count, text) => {
    expect(documentAlertText(count)).toBe(text);
  });

  it('joins category codes, N/A for none', () => {
    expect([categoriesText(['B', 'BE']), categoriesText([]), categoriesText(null)]).toEqual(['B, BE', 'N/A', 'N/A']);
  });

  it('sizes the instructors chart at 50 px each, at least 300', () => {
    expect([instructorChartHeight(12), instructorChartHeight(3), instructorChartHeight(0)]).toEqual([600, 300, 300]);
  });

  it('reuses the pie fills from the first after the sixth slice', () => {
    const fills = pieFillsFor(8);
    expect(fills.slice(6)).toEqual([pieFills[0], pieFills[1]]);
    expect(new Set(fills.slice(0, 6)).size).toBe(6);
  });

  it('starts the period on the first of the month, up to today', () => {
    expect(defaultPeriod(new Date(2026, 2, 1, 0, 30))).toEqual({ from: '2026-03-01', to: '2026-03-01' });
    expect(defaultPeriod(new Date(2026, 9, 25, 23, 59))).toEqual({ from: '2026-10-01', to: '2026-10-25' });
  });
});

describe('report sections', () => {
  it('keeps each section\'s failure to itself and heads the page with the first one asked', async () => {
    const quiet = console.error;
    const logged: unknown[][] = [];
    console.error = (...args: unknown[]) => logged.push(args);
    try {
      const result = await loadSections({
        figures: async () => 7,
        upcoming: async () => {
          throw { code: 'PGRST301', message: 'JWT expired' };
        },
        overdue: async () => {
          throw 'not an error object';
        },
        recent: async () => ['row']
      });
      expect(result.values).toEqual({ figures: 7, recent: ['row'] });
      expect(Object.keys(result.errors)).toEqual(['upcoming', 'overdue']);
      expect(result.errors.overdue).toBe(unknownErrorMessage);
      expect(result.firstError).toBe(result.errors.upcoming);
      expect(result.firstError).not.toMatch(/JWT/);
      expect(logged.map((args) => args[0])).toEqual(['Reports query failed:', 'Reports query failed:']);
    } finally {
      console.error = quiet;
    }
  });
});
