// What the student pages refresh after a save: the students list and the home page figures.
import { invalidateDashboardCache } from '$lib/services/dashboard';
import type { StudentRow } from '$lib/services/students';
import { studentsStore } from '$lib/stores/studentsStore';

export function studentAdded(row: Record<string, unknown>): void {
  studentsStore.invalidate();
  invalidateDashboardCache();
  studentsStore.addStudent(row as unknown as StudentRow);
}

export function studentUpdated(row: Record<string, unknown>): void {
  studentsStore.updateStudent(String(row.id), row as Partial<StudentRow>);
  studentsStore.invalidate();
  invalidateDashboardCache();
}
