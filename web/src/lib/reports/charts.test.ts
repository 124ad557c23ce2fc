import { describe, expect, it } from 'vitest';
import { enrollmentTrendChart, revenueTrendChart } from './charts';

describe('trend charts', () => {
  const month = (label: string, value: number) => ({ label, value }) as Parameters<typeof enrollmentTrendChart>[0][number];

  it.each([
    ['enrolments', enrollmentTrendChart, 'rgba(59, 130, 246, 0.8)'],
    ['revenue', revenueTrendChart, 'rgba(34, 197, 94, 0.8)']
  ])('draw the one point of a single month as a bar (%s), and several months as a line', (_, chart, fill) => {
    const single = chart([month('Dec 2026', 7)]);
    expect(single.type).toBe('bar');
    expect(single.data.datasets[0]).toMatchObject({ data: [7], backgroundColor: fill });
    expect(chart([month('Nov 2026', 3), month('Dec 2026', 7)]).type).toBe('line');
  });
});
