// The overview's sections are asked for with the navigation, before the page is drawn, instead
// of once it is being set up; the page shows them when it loads that school.
import { paymentCountsUnavailable } from '$lib/reports/sections';
import { PeriodSectionLoader } from '$lib/reports/sectionLoader.svelte';
import {
  getDashboardStats,
  getEnrollmentsByCategory,
  getMonthlyEnrollments,
  getMonthlyRevenue,
  getSchoolPaymentTotals
} from '$lib/services/reports';
import type { PageLoad } from './$types';

const requests = (schoolId: string, period: { from: string; to: string }) => ({
  stats: () => getDashboardStats(schoolId, period),
  enrollments: () => getMonthlyEnrollments(schoolId, 6, period),
  revenue: () => getMonthlyRevenue(schoolId, 12, period),
  statuses: async () => {
    // The totals answer zeros when they cannot be read; the pie must not read that as "no payments".
    const { paid, pending, overdue, failed } = await getSchoolPaymentTotals(schoolId);
    if (failed) throw paymentCountsUnavailable();
    return { paid, pending, overdue };
  },
  categories: () => getEnrollmentsByCategory(schoolId)
});

export const load: PageLoad = () => ({ loader: new PeriodSectionLoader(requests).beginEarly() });
