// The instructors report's sections are asked for with the navigation, before the page is
// drawn, instead of once it is being set up; the page shows them when it loads that school.
import { SectionLoader } from '$lib/reports/sectionLoader.svelte';
import { getInstructorDocumentStatus, getInstructorStats, getInstructorSummary } from '$lib/services/reports';
import type { PageLoad } from './$types';

const requests = (schoolId: string) => ({
  summary: () => getInstructorSummary(schoolId),
  stats: () => getInstructorStats(schoolId),
  papers: () => getInstructorDocumentStatus(schoolId)
});

export const load: PageLoad = () => ({ loader: new SectionLoader(requests).beginEarly() });
