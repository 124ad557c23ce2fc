// The one client of the backend, created once per page load.
import { createClient } from '@supabase/supabase-js';
import { appVersion, backendAnonKey, backendUrl } from '$lib/config';
import { error as logError } from '$lib/helpers/logger';
import { backendFetch } from './backendFetch';

/** Where the client keeps the session in local storage. */
export const sessionStorageKey = 'sarvelin-auth';

if (!backendAnonKey) logError('The backend public key was not set when the interface was built.');

export const backendClient = createClient(backendUrl, backendAnonKey || 'unset', {
  global: { headers: { 'x-client-info': `sarvelin-desktop/${appVersion}` }, fetch: backendFetch },
  auth: { storageKey: sessionStorageKey, persistSession: true, autoRefreshToken: true, detectSessionInUrl: true }
});

/** Forgets the session on this computer without asking the backend (which may be out of reach). */
export function dropLocalSession(): void {
  backendClient.auth.stopAutoRefresh().catch(() => undefined);
  for (const suffix of ['', '-code-verifier', '-user']) {
    try {
      localStorage.removeItem(`${sessionStorageKey}${suffix}`);
    } catch {
      // no storage: nothing persisted
    }
  }
}
