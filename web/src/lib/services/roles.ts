// The school's roles (read only): what the user accounts can be given.
import { backendClient } from '$lib/session/backendClient';

export interface RoleRow {
  id: string;
  school_id: string;
  name: string;
  [column: string]: unknown;
}

/** The school's roles by name; of several with the same name only the first read is kept. */
export async function getSchoolRoles(schoolId: string): Promise<RoleRow[]> {
  const { data, error } = await backendClient.from('roles').select('*').eq('school_id', schoolId).order('name', { ascending: true }).order('id', { ascending: true });
  if (error) throw error;
  const seen = new Set<string>();
  return ((data ?? []) as RoleRow[]).filter((role) => {
    if (seen.has(role.name)) return false;
    seen.add(role.name);
    return true;
  });
}
