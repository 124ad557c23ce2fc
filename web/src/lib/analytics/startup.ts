// The consent load at start-up, shared by the start-of-use events and the first screen, so
// that neither is sent (or dropped) before the consent of a restored session is known.
import { get } from 'svelte/store';
import { authStore } from '$lib/session/authStore';
import { readKey, storageKeys } from '$lib/session/storage';
import { loadAnalyticsConsent } from './consent';

let startup: Promise<string | null> | null = null;

/** Loads, once per page, the consent of the school the session names; resolves to that school id. */
export function startupConsent(): Promise<string | null> {
  startup ??= (async () => {
    const schoolId = get(authStore).schoolId ?? readKey(storageKeys.schoolId);
    if (schoolId) await loadAnalyticsConsent(schoolId);
    return schoolId;
  })();
  return startup;
}
