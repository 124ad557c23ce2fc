// The signed-in user's row as the dashboard frame shows it, and the name of a school viewed.
import { backendClient } from '$lib/session/backendClient';
import { readOwnUserRowForStart } from '$lib/session/lookupAppUser';
import { isNetworkError } from '$lib/helpers/errors';
import { schoolRoleOf, type SchoolRole } from '$lib/session/schoolRole';

export interface DashboardUser {
  isSuperAdmin: boolean;
  authId: string;
  email: string;
  fullName: string;
  schoolName: string;
  schoolId: string | null;
  roleName: string;
  role: SchoolRole;
}

function relationRow(relation: unknown): { name?: unknown; is_admin?: unknown } | null {
  return ((Array.isArray(relation) ? relation[0] : relation) as { name?: unknown; is_admin?: unknown } | null) ?? null;
}

function relationName(relation: unknown): string {
  const name = relationRow(relation)?.name;
  return typeof name === 'string' ? name : '';
}

/**
 * Null without a signed-in account or without its row; throws when the backend cannot be
 * reached or the row cannot be read, so that the frame can offer to try again. The row is asked for the held
 * session's account while the backend confirms that account, side by side (the read the page's
 * start-up began serves when it is still fresh); a confirmation for another account (or none)
 * discards the row.
 */
export async function readDashboardUser(): Promise<DashboardUser | null> {
  const { data: held } = await backendClient.auth.getSession();
  const heldId = held.session?.user?.id;
  if (!heldId) return null;
  const [{ data: auth, error: authError }, { data, error }] = await Promise.all([
    backendClient.auth.getUser(),
    readOwnUserRowForStart(heldId)
  ]);
  if (authError && isNetworkError(authError)) throw authError;
  const authUser = auth?.user;
  if (!authUser || authUser.id !== heldId) return null;
  if (error && error.code !== 'PGRST116') throw error;
  if (error || !data) return null;
  const row = data as Record<string, unknown>;
  return {
    isSuperAdmin: row.is_super_admin === true,
    authId: authUser.id,
    email: typeof row.email === 'string' ? row.email : '',
    fullName: `${row.first_name ?? ''} ${row.last_name ?? ''}`.trim(),
    schoolName: relationName(row.schools),
    schoolId: typeof row.school_id === 'string' ? row.school_id : null,
    roleName: relationName(row.roles),
    role: schoolRoleOf({
      isSuperAdmin: row.is_super_admin === true,
      roleName: relationName(row.roles),
      roleIsAdmin: relationRow(row.roles)?.is_admin === true
    })
  };
}

export async function readSchoolName(schoolId: string): Promise<{ id: string; name: string } | null> {
  const { data, error } = await backendClient.from('schools').select('id, name').eq('id', schoolId).maybeSingle();
  if (error || !data) return null;
  return data as { id: string; name: string };
}
