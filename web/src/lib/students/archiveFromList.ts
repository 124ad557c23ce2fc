// Archiving a student from the list: confirmation, the backend change, then the caches and a toast.
import { confirm } from '$lib/stores/confirm';
import { showToast } from '$lib/stores/toasts';
import { toUserMessage } from '$lib/helpers/errors';
import { error as logError } from '$lib/helpers/logger';
import { studentsStore } from '$lib/stores/studentsStore';
import { invalidateDashboardCache } from '$lib/services/dashboard';
import { archiveStudent } from '$lib/services/students';

export const archiveFailedMessage = 'Eroare la arhivarea cursantului';

/**
 * Asks, archives and updates what shows the student. Answers whether it was archived;
 * `onStart` runs once the user has agreed, before anything is written.
 */
export async function archiveFromList(
  schoolId: string | null | undefined,
  student: { id: string; first_name: string; last_name: string },
  onStart: () => void = () => {}
): Promise<boolean> {
  if (!schoolId) return false;
  const agreed = await confirm({
    title: 'Arhivare cursant',
    message: `Arhivați cursantul ${student.first_name} ${student.last_name}?\nNu va mai apărea în listă și în rapoarte; datele rămân păstrate.`,
    confirmLabel: 'Arhivează',
    danger: true
  });
  if (!agreed) return false;
  onStart();
  try {
    await archiveStudent(schoolId, student.id);
  } catch (caught) {
    logError('Error archiving student:', caught);
    showToast(toUserMessage(caught, archiveFailedMessage), 'error');
    return false;
  }
  studentsStore.removeStudent(student.id);
  invalidateDashboardCache();
  showToast('Cursantul a fost arhivat', 'success');
  return true;
}
