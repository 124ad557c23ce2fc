// The student file's first reads start with the navigation, while the previous page is still
// shown, instead of after the file has been drawn; the page takes them over. A navigation from
// the dashboard started them already with the click (see startFileReadsOnNavigation).
import { likelySchoolId } from '$lib/session/pageLoad.svelte';
import { takeStudentFileReads } from '$lib/services/studentFile';
import type { PageLoad } from './$types';

export const load: PageLoad = ({ params }) => {
  const school = likelySchoolId();
  return { reads: school && params.id ? takeStudentFileReads(school, params.id) : null };
};
