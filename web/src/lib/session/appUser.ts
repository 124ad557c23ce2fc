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

async function currentAuthUserId(): Promise<string> {
  const { data } = await backendClient.auth.getUser();
  if (!data?.user) throw new Error('User not authenticated');
  return data.user.id;
}

/** The tenant id for services that are not given one. */
export async function getCurrentSchoolId(): Promise<string> {
  const effective = get(effectiveSchoolId);
  if (effective) return effective;
  const own = get(authStore).schoolId;
  if (own) return own;
  const authId = await currentAuthUserId();
  const { data, error } = await backendClient
    .from('users')
    .select('school_id')
    .eq('auth_id', authId)
    .is('deleted_at', null)
    .single();
  if (error || !data?.school_id) throw new Error('User data not found');
  return data.school_id as string;
}

/** The actor id for services that fill actor columns. */
export async function getCurrentAppUserId(): Promise<string> {
  const known = getAppUserId();
  if (known) return known;
  const authId = await currentAuthUserId();
  const { data, error } = await backendClient
    .from('users')
    .select('id')
    .eq('auth_id', authId)
    .is('deleted_at', null)
    .single();
  if (error || !data?.id) throw new Error('User not found in database');
  return data.id as string;
}
