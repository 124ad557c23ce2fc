// The consent load at start-up, shared by the start-of-use events and the first screen, so
// that neither is sent (or dropped) before the consent of a restored session is known.
import { authStore, type AuthState } from '$lib/session/authStore';
import { readKey, storageKeys } from '$lib/session/storage';
import { loadAnalyticsConsent } from './consent';

let startup: Promise<string | null> | null = null;

/** How long a signed-in page waits for its school to be known before reporting without one. */
const schoolWaitMs = 5000;

/**
 * The session as restored at start, with its school. Right after signing in, the page that
 * follows may run before the school's id is stored; the session's user row still names it,
 * read in the background, so a signed-in page waits a little for it.
 */
function restoredSession(): Promise<AuthState> {
  return new Promise((resolve) => {
    let settled = false;
    let latest: AuthState | null = null;
    let stop: (() => void) | null = null;
    const finish = (state: AuthState) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      resolve(state);
      stop?.();
    };
    const timer = setTimeout(() => latest && finish(latest), schoolWaitMs);
    stop = authStore.subscribe((state) => {
      latest = state;
      if (!state.loading && (state.schoolId || !state.user)) finish(state);
    });
    if (settled) stop();
  });
}

/** Loads, once per page, the consent of the school the session names; resolves to that school id. */
export function startupConsent(): Promise<string | null> {
  startup ??= (async () => {
    const session = await restoredSession();
    const schoolId = session.schoolId ?? readKey(storageKeys.schoolId);
    if (schoolId) await loadAnalyticsConsent(schoolId);
    return schoolId;
  })();
  return startup;
}
