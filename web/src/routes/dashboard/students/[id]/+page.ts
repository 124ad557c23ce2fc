// The student file's first reads start with the navigation, while the previous page is still
// shown, instead of after the file has been drawn; the page takes them over. A navigation from
// the dashboard started them already with the click (see startFileReadsOnNavigation).
import { get } from 'svelte/store';
import { authStore } from '$lib/session/authStore';
import { effectiveSchoolId } from '$lib/session/adminStore';
import { takeStudentFileReads } from '$lib/services/studentFile';
import type { PageLoad } from './$types';

export const load: PageLoad = ({ params }) => {
  const school = get(effectiveSchoolId) || get(authStore).schoolId || '';
  return { reads: school && params.id ? takeStudentFileReads(school, params.id) : null };
};
