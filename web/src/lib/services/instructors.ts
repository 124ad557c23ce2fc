// The school's driving instructors and theory teachers (one table, told apart by their flags).
import { backendClient } from '$lib/session/backendClient';
import { fetchAllRows } from './schoolRows';

export interface InstructorRow {
  id: string;
  school_id: string;
  is_instructor: boolean;
  is_professor: boolean;
  first_name: string;
  last_name: string;
  categories: string[] | null;
  is_active: boolean;
  deleted_at?: string | null;
  [column: string]: unknown;
}

/** Instructors and theory teachers that are not deleted, by last name. */
export function getInstructors(schoolId: string): Promise<InstructorRow[]> {
  return fetchAllRows<InstructorRow>('instructors', schoolId, '*', undefined, [['last_name', true]]);
}

export async function createInstructor(values: Record<string, unknown> & { school_id: string }): Promise<InstructorRow> {
  const { data, error } = await backendClient.from('instructors').insert(values).select('*').single();
  if (error) throw error;
  return data as InstructorRow;
}

export async function updateInstructor(id: string, values: Record<string, unknown>): Promise<InstructorRow> {
  const { data, error } = await backendClient.from('instructors').update(values).eq('id', id).select('*').single();
  if (error) throw error;
  return data as InstructorRow;
}

/** Deactivates a live row softly; an id that matches no live row is refused by the backend. */
export async function deleteInstructor(id: string): Promise<void> {
  const { error } = await backendClient.from('instructors').update({ deleted_at: new Date().toISOString() }).eq('id', id).is('deleted_at', null);
  if (error) throw error;
}

/** The only active driving instructor and the only active theory teacher, when there is one of each. */
export async function loadOnlyStaff(schoolId: string): Promise<{ instructorId: string | null; professorId: string | null }> {
  const { data, error } = await backendClient
    .from('instructors')
    .select('id, is_instructor, is_professor')
    .eq('school_id', schoolId)
    .eq('is_active', true)
    .is('deleted_at', null);
  if (error) throw error;
  const rows = (data ?? []) as Array<{ id: string; is_instructor: boolean; is_professor: boolean }>;
  const instructors = rows.filter((row) => row.is_instructor);
  const professors = rows.filter((row) => row.is_professor);
  return {
    instructorId: instructors.length === 1 ? instructors[0].id : null,
    professorId: professors.length === 1 ? professors[0].id : null
  };
}
