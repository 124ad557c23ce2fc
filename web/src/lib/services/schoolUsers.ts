// The school's user accounts: listed with their role's name, created through the backend
// function that makes the login and the users row together.
import { FunctionsFetchError, FunctionsHttpError } from '@supabase/supabase-js';
import { backendClient } from '$lib/session/backendClient';
import { authStore } from '$lib/session/authStore';
import { networkErrorMessage } from '$lib/helpers/errors';
import { fetchAllPages, type ReadAnswer } from './paging';

export interface SchoolUserRow {
  id: string;
  school_id: string | null;
  email: string;
  first_name: string;
  last_name: string;
  phone: string | null;
  role_id: string | null;
  role: string | null;
  created_at: string;
  deleted_at: string | null;
  [column: string]: unknown;
}

export interface NewSchoolUser {
  school_id: string;
  email: string;
  password: string;
  first_name: string;
  last_name: string;
  phone?: string | null;
  role_id: string;
}

export const userNotCreatedMessage = 'Utilizatorul nu a putut fi creat. Vă rugăm să încercați din nou.';

/** Every user of the school, deactivated ones included, newest first. */
export async function getSchoolUsers(schoolId: string): Promise<SchoolUserRow[]> {
  const rows = await fetchAllPages<Record<string, unknown>>(
    (from, to) =>
      backendClient
        .from('users')
        .select('*, roles(name)')
        .eq('school_id', schoolId)
        .order('created_at', { ascending: false })
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<Record<string, unknown>>>
  );
  return rows.map(({ roles, ...row }) => {
    const role = (roles as { name?: string } | null)?.name ?? null;
    return { ...row, role } as SchoolUserRow;
  });
}

async function functionErrorText(error: unknown): Promise<string> {
  if (error instanceof FunctionsFetchError) return networkErrorMessage;
  if (error instanceof FunctionsHttpError) {
    try {
      const body = await (error.context as Response).json();
      if (body && typeof body.error === 'string' && body.error.trim() !== '') return body.error;
    } catch {
      // a body that is not JSON gets the general text
    }
  }
  return userNotCreatedMessage;
}

/** Creates the login and the users row; throws a Romanian text on failure. */
export async function createSchoolUser(user: NewSchoolUser): Promise<unknown> {
  const body: Record<string, unknown> = { ...user };
  if (!user.phone) delete body.phone;
  let answer: { data: unknown; error: unknown };
  try {
    answer = await backendClient.functions.invoke('create-school-user', { body });
  } catch (cause) {
    throw new Error(await functionErrorText(cause));
  }
  if (answer.error) throw new Error(await functionErrorText(answer.error));
  if (answer.data === null || answer.data === undefined || answer.data === '') throw new Error(userNotCreatedMessage);
  return answer.data;
}

export async function updateUser(id: string, values: Record<string, unknown>): Promise<SchoolUserRow> {
  const { data, error } = await backendClient.from('users').update(values).eq('id', id).select('*').single();
  if (error) throw error;
  return data as SchoolUserRow;
}

/** Deactivates an active account; an id that matches no active account is refused by the backend. */
export async function deactivateUser(id: string): Promise<void> {
  const { error } = await backendClient.from('users').update({ deleted_at: new Date().toISOString() }).eq('id', id).is('deleted_at', null);
  if (error) throw error;
}

/** Reactivates a deactivated account; anything else matches no row and is refused. */
export async function restoreUser(id: string): Promise<void> {
  const { error } = await backendClient.from('users').update({ deleted_at: null }).eq('id', id).not('deleted_at', 'is', null);
  if (error) throw error;
}

/** Sends the password-reset e-mail; its link leads back into this interface. */
export function sendPasswordReset(email: string): Promise<void> {
  return authStore.resetPasswordForEmail(email);
}
