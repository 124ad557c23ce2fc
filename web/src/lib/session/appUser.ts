// The signed-in user's application row: who acts (actor id) and for which school.
import { get } from 'svelte/store';
import { backendClient } from './backendClient';
import { readKey, storageKeys } from './storage';
import { effectiveSchoolId } from './adminStore';
import { authStore } from './authStore';

export { lookupAppUser } from './lookupAppUser';

/** The actor id as far as it is known without asking the backend. */
export function getAppUserId(): string | null {
  return get(authStore).appUserId ?? readKey(storageKeys.appUserId) ?? null;
}

/** Whether the backend confirms a signed-in account. */
export async function hasSignedInAccount(): Promise<boolean> {
  const { data } = await backendClient.auth.getUser();
  return Boolean(data?.user);
}

/** One column of the signed-in account's users row; throws when there is no signed-in account. */
async function ownUsersColumn(column: 'id' | 'school_id'): Promise<string | null> {
  const { data: auth } = await backendClient.auth.getUser();
  if (!auth?.user) throw new Error('User not authenticated');
  const { data, error } = await backendClient
    .from('users')
    .select(column)
    .eq('auth_id', auth.user.id)
    .is('deleted_at', null)
    .single();
  if (error || !data) return null;
  const value = (data as Record<string, unknown>)[column];
  return typeof value === 'string' && value !== '' ? value : null;
}

/** The tenant id for services that are not given one. */
export async function getCurrentSchoolId(): Promise<string> {
  const effective = get(effectiveSchoolId);
  if (effective) return effective;
  const own = get(authStore).schoolId;
  if (own) return own;
  const schoolId = await ownUsersColumn('school_id');
  if (!schoolId) throw new Error('User data not found');
  return schoolId;
}

/** The actor id for services that fill actor columns. */
export async function getCurrentAppUserId(): Promise<string> {
  const known = getAppUserId();
  if (known) return known;
  const appUserId = await ownUsersColumn('id');
  if (!appUserId) throw new Error('User not found in database');
  return appUserId;
}
