// The financial report's sections are asked for with the navigation, before the page is drawn,
// instead of once it is being set up; the page shows them when it loads that school.
import { PeriodSectionLoader } from '$lib/reports/sectionLoader.svelte';
import {
  getMonthlyRevenue,
  getOverdueInstallments,
  getPeriodPayments,
  getRecentPayments,
  getRevenueByCategory,
  getUpcomingInstallments
} from '$lib/services/reports';
import type { PageLoad } from './$types';

const requests = (schoolId: string, period: { from: string; to: string }) => ({
  categories: () => getRevenueByCategory(schoolId, period),
  payments: () => getPeriodPayments(schoolId, period),
  monthly: () => getMonthlyRevenue(schoolId, 12, period),
  recent: () => getRecentPayments(schoolId, 20, period),
  upcoming: () => getUpcomingInstallments(schoolId, 30),
  overdue: () => getOverdueInstallments(schoolId)
});

export const load: PageLoad = () => ({ loader: new PeriodSectionLoader(requests).beginEarly() });
