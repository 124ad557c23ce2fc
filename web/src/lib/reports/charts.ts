// The chart drawings of the report pages: chart.js on a canvas, with only the parts the
// reports use registered (bars, lines, pies, their scales, fill, legend and tooltips).
import {
  ArcElement,
  BarController,
  BarElement,
  CategoryScale,
  Chart,
  Filler,
  Legend,
  LinearScale,
  LineController,
  LineElement,
  PieController,
  PointElement,
  Tooltip,
  type ChartConfiguration
} from 'chart.js';
import type { CategoryCount, CategoryRevenue, InstructorActivity, MonthPoint } from '$lib/services/reports';
import { paymentMethodLabel } from '$lib/helpers/money';

Chart.register(
  ArcElement,
  BarController,
  BarElement,
  CategoryScale,
  Filler,
  Legend,
  LinearScale,
  LineController,
  LineElement,
  PieController,
  PointElement,
  Tooltip
);

export { Chart };
export type ReportChartConfig = ChartConfiguration<'bar' | 'line' | 'pie'>;

const blue = 'rgb(59, 130, 246)';
const green = 'rgb(34, 197, 94)';
const indigo = 'rgb(99, 102, 241)';

/** Fills of the pie slices, repeated from the first after the sixth. */
export const pieFills = [
  'rgba(59, 130, 246, 0.8)',
  'rgba(34, 197, 94, 0.8)',
  'rgba(251, 191, 36, 0.8)',
  'rgba(239, 68, 68, 0.8)',
  'rgba(168, 85, 247, 0.8)',
  'rgba(236, 72, 153, 0.8)'
];

export const pieFillsFor = (count: number): string[] => Array.from({ length: count }, (_, i) => pieFills[i % pieFills.length]);

/** Charts fill their box and follow its size, write numbers the Romanian way, and are not animated (a drawing is final at once). */
const base = { responsive: true, maintainAspectRatio: false, animation: false, locale: 'ro-RO' } as const;
const noLegend = { legend: { display: false } };
const fromZero = { beginAtZero: true };
const wholeFromZero = { beginAtZero: true, ticks: { precision: 0 } };

/** A trend through the monthly points; a period of a single month draws its one point as a bar (a lone dot at the edge reads as nothing). */
function line(points: readonly MonthPoint[], label: string, color: string, fill: string, wholeNumbers: boolean): ReportChartConfig {
  if (points.length === 1) {
    const solid = color.replace('rgb(', 'rgba(').replace(')', ', 0.8)');
    return bars([points[0].label], label, [points[0].value], solid, color, { y: wholeNumbers ? wholeFromZero : fromZero });
  }
  return {
    type: 'line',
    data: {
      labels: points.map((p) => p.label),
      datasets: [{ label, data: points.map((p) => p.value), borderColor: color, backgroundColor: fill, fill: true, tension: 0.3 }]
    },
    options: { ...base, plugins: noLegend, scales: { y: wholeNumbers ? wholeFromZero : fromZero } }
  };
}

export const enrollmentTrendChart = (points: readonly MonthPoint[]): ReportChartConfig =>
  line(points, 'Înscrieri', blue, 'rgba(59, 130, 246, 0.1)', true);

export const revenueTrendChart = (points: readonly MonthPoint[]): ReportChartConfig =>
  line(points, 'Venituri (RON)', green, 'rgba(34, 197, 94, 0.1)', false);

/** A bar chart of one series without a legend; `border` outlines the bars. */
function bars(
  labels: string[],
  label: string,
  data: number[],
  fill: string,
  border: string | null,
  scales: { x?: object; y?: object },
  horizontal = false
): ReportChartConfig {
  const outline = border ? { borderColor: border, borderWidth: 1 } : {};
  return {
    type: 'bar',
    data: { labels, datasets: [{ label, data, backgroundColor: fill, ...outline }] },
    options: { ...base, ...(horizontal ? { indexAxis: 'y' as const } : {}), plugins: noLegend, scales }
  };
}

export const monthlyRevenueChart = (points: readonly MonthPoint[]): ReportChartConfig =>
  bars(points.map((p) => p.label), 'Venituri (RON)', points.map((p) => p.value), 'rgba(34, 197, 94, 0.8)', green, { y: fromZero });

export function paymentStatusChart(counts: { paid: number; pending: number; overdue: number }): ReportChartConfig {
  return {
    type: 'pie',
    data: {
      labels: ['Plătit', 'Așteptare', 'Restanță'],
      datasets: [
        {
          data: [counts.paid, counts.pending, counts.overdue],
          backgroundColor: ['rgba(34, 197, 94, 0.8)', 'rgba(251, 191, 36, 0.8)', 'rgba(239, 68, 68, 0.8)'],
          borderColor: [green, 'rgb(251, 191, 36)', 'rgb(239, 68, 68)'],
          borderWidth: 1
        }
      ]
    },
    options: { ...base, plugins: { legend: { position: 'bottom' } } }
  };
}

export const categoryCountChart = (categories: readonly CategoryCount[]): ReportChartConfig =>
  bars(categories.map((c) => c.label), 'Număr cursanți', categories.map((c) => c.count), 'rgba(99, 102, 241, 0.8)', indigo, { x: wholeFromZero }, true);

export function categoryRevenueChart(categories: readonly CategoryRevenue[]): ReportChartConfig {
  return {
    type: 'pie',
    data: {
      labels: categories.map((c) => c.label),
      // A lone slice gets no border: the library would draw its seam as a white radius.
      datasets: [{ data: categories.map((c) => c.revenue), backgroundColor: pieFillsFor(categories.length), borderWidth: categories.length > 1 ? 2 : 0 }]
    },
    options: { ...base, plugins: { legend: { position: 'bottom' } } }
  };
}

export const paymentMethodChart = (methods: ReadonlyArray<{ method: string; amount: number }>): ReportChartConfig =>
  bars(methods.map((m) => paymentMethodLabel(m.method)), 'Sumă (RON)', methods.map((m) => m.amount), 'rgba(99, 102, 241, 0.8)', null, { y: fromZero });

export function instructorStudentsChart(rows: readonly InstructorActivity[]): ReportChartConfig {
  return {
    type: 'bar',
    data: {
      labels: rows.map((r) => r.name),
      datasets: [
        { label: 'Cursanți Practică', data: rows.map((r) => r.practicalStudents), backgroundColor: 'rgba(59, 130, 246, 0.8)' },
        { label: 'Cursanți Teorie', data: rows.map((r) => r.theoryStudents), backgroundColor: 'rgba(168, 85, 247, 0.8)' }
      ]
    },
    options: {
      ...base,
      indexAxis: 'y',
      plugins: { legend: { position: 'top' } },
      scales: { x: { ...wholeFromZero, stacked: true }, y: { stacked: true } }
    }
  };
}

/** The instructors chart's box: 50 px per instructor, at least 300 px. */
export const instructorChartHeight = (instructors: number): number => Math.max(300, 50 * instructors);
