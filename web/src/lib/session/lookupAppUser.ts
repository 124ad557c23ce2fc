// Which school and which application user an authentication account belongs to.
import { backendClient } from './backendClient';

export interface AppUserLookup {
  schoolId: string | null;
  appUserId: string | null;
}

const LOOKUP_TIMEOUT_MS = 5000;

// A page load asks several times at once (the start-up and each session notification): callers
// that come while a read of the same account is under way share its answer.
const running = new Map<string, Promise<AppUserLookup>>();

/** Reads the users row of an authentication account, giving up after five seconds. */
export function lookupAppUser(authId: string): Promise<AppUserLookup> {
  const shared = running.get(authId);
  if (shared) return shared;
  const read = readAppUser(authId).finally(() => running.delete(authId));
  running.set(authId, read);
  return read;
}

async function readAppUser(authId: string): Promise<AppUserLookup> {
  const none: AppUserLookup = { schoolId: null, appUserId: null };
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), LOOKUP_TIMEOUT_MS);
  });
  try {
    const read = backendClient
      .from('users')
      .select('id, school_id')
      .eq('auth_id', authId)
      .is('deleted_at', null)
      .maybeSingle()
      .then((answer) => answer);
    const answer = await Promise.race([read, timeout]);
    if (!answer || answer.error || !answer.data) return none;
    const row = answer.data as { id?: string | null; school_id?: string | null };
    return { schoolId: row.school_id ?? null, appUserId: row.id ?? null };
  } catch {
    return none;
  } finally {
    clearTimeout(timer);
  }
}
