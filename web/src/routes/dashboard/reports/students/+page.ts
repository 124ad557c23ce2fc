// The report as the page opens (no filter yet) and the category filter's list are asked for with
// the navigation, before the page is drawn, instead of once it is being set up; the page takes
// them over when it loads that school.
import { EarlyRead } from '$lib/session/pageLoad.svelte';
import { getCategories } from '$lib/services/categories';
import { getStudentProgressReport } from '$lib/services/reports';
import type { PageLoad } from './$types';

export const load: PageLoad = () => ({
  reportRead: new EarlyRead((schoolId) => getStudentProgressReport(schoolId)),
  categoriesRead: new EarlyRead(getCategories)
});
