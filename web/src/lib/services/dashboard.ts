// The home page's figures: students, active students, overdue money and the five newest
// students of one school, kept for 5 minutes.
import { error as logError } from '$lib/helpers/logger';
import { refreshPaymentScheduleStatuses } from './payments';
import { getSchoolPaymentTotals } from './reports';
import { countStudents, fetchRecentStudents, type RecentStudent } from './students';

export interface DashboardData {
  stats: { totalStudents: number; activeStudents: number; overduePayments: number };
  recentStudents: RecentStudent[];
  /** Some read failed and its figure stands at 0 or empty: such an answer is not kept. */
  incomplete: boolean;
}

export const DASHBOARD_CACHE_MS = 300_000;

let cache: { schoolId: string; fetchedAt: number; data: DashboardData } | null = null;

export function invalidateDashboardCache(): void {
  cache = null;
}

async function settle<T>(read: Promise<T>, fallback: T, what: string): Promise<{ value: T; failed: boolean }> {
  try {
    return { value: await read, failed: false };
  } catch (caught) {
    logError(`Error loading dashboard ${what}:`, caught);
    return { value: fallback, failed: true };
  }
}

export async function getDashboardData(schoolId: string): Promise<DashboardData> {
  if (cache && cache.schoolId === schoolId && Date.now() - cache.fetchedAt < DASHBOARD_CACHE_MS) return cache.data;

  // Stored instalment statuses first, so the totals see today's overdue instalments.
  await refreshPaymentScheduleStatuses(schoolId);

  const [total, active, recent, totals] = await Promise.all([
    settle(countStudents(schoolId), 0, 'student count'),
    settle(countStudents(schoolId, 'active'), 0, 'active student count'),
    settle(fetchRecentStudents(schoolId, 5), [] as RecentStudent[], 'recent students'),
    getSchoolPaymentTotals(schoolId)
  ]);

  const data: DashboardData = {
    stats: { totalStudents: total.value, activeStudents: active.value, overduePayments: totals.overdueOutstanding },
    recentStudents: recent.value,
    incomplete: total.failed || active.failed || recent.failed || totals.failed
  };
  if (!data.incomplete) cache = { schoolId, fetchedAt: Date.now(), data };
  return data;
}
