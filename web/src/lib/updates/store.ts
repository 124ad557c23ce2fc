// The application's one update store, wired to the desktop bridge and the session.
import { derived } from 'svelte/store';
import { backendAnonKey, backendUrl } from '$lib/config';
import { invoke, isDesktop } from '$lib/native/bridge';
import { authStore, currentAuthState, type AuthState } from '$lib/session/authStore';
import { createUpdateStore, type UpdateSession } from './updateStore';

function sessionOf(state: AuthState): UpdateSession {
  return { schoolId: state.schoolId, accessToken: state.session?.access_token ?? '' };
}

export const updateStore = createUpdateStore({
  isDesktop,
  invoke,
  session: () => sessionOf(currentAuthState()),
  backendUrl,
  backendKey: backendAnonKey
});

/** The session as the update checks need it. */
export const updateSession = derived(authStore, sessionOf);
