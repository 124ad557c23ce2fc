// The student file's reads start with the click that opens it, not once its code has arrived:
// on a first visit the file's code takes longer to load than its reads.
import { beforeNavigate } from '$app/navigation';
import { likelySchoolId } from '$lib/session/pageLoad.svelte';
import { dropEarlyStudentFileReads, startStudentFileReadsEarly } from '$lib/services/studentFile';

const fileRoute = '/dashboard/students/[id]';

/** Registers the early start with the calling component (a layout around the file); call during its set-up. */
export function startFileReadsOnNavigation(): void {
  beforeNavigate((navigation) => {
    const { from, to } = navigation;
    const id = to?.params?.id;
    if (to?.route.id !== fileRoute || !id) return;
    // A change of tab keeps the file: its load does not run again.
    if (from?.route.id === fileRoute && from.params?.id === id) return;
    const school = likelySchoolId();
    if (!school) return;
    const reads = startStudentFileReadsEarly(school, id);
    navigation.complete.then(
      () => dropEarlyStudentFileReads(reads),
      () => dropEarlyStudentFileReads(reads)
    );
  });
}
