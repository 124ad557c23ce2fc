// The student file's first reads start with the navigation, while the previous page is still
// shown, instead of after the file has been drawn; the page takes them over.
import { get } from 'svelte/store';
import { authStore } from '$lib/session/authStore';
import { effectiveSchoolId } from '$lib/session/adminStore';
import { startStudentFileReads } from '$lib/services/studentFile';
import type { PageLoad } from './$types';

export const load: PageLoad = ({ params }) => {
  const school = get(effectiveSchoolId) || get(authStore).schoolId || '';
  return { reads: school && params.id ? startStudentFileReads(school, params.id) : null };
};
