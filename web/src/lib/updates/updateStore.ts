// The web side of updating: drives the native check and install commands and holds what the
// user sees. Built from its collaborators so that it can run against a stand-in bridge.
import { get, writable, type Readable } from 'svelte/store';
import { toUserMessage } from '$lib/helpers/errors';
import { error as logError } from '$lib/helpers/logger';

export type UpdatePhase = 'idle' | 'checking' | 'available' | 'up-to-date' | 'downloading' | 'error';

export interface UpdateState {
  phase: UpdatePhase;
  version: string;
  message: string;
  manual: boolean;
}

/** The answer of the native check. */
export interface UpdateInfo {
  available: boolean;
  version?: string | null;
  current_version: string;
  message?: string | null;
}

export interface UpdateSession {
  schoolId: string | null;
  accessToken: string;
}

export interface UpdateStoreDeps {
  isDesktop: () => boolean;
  invoke: <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
  session: () => UpdateSession;
  backendUrl: string;
  backendKey: string;
}

export interface UpdateStore extends Readable<UpdateState> {
  checkNow(manual?: boolean): Promise<void>;
  install(): Promise<void>;
  dismiss(): void;
}

/** Six hours between automatic checks. */
export const UPDATE_CHECK_INTERVAL_MS = 360 * 60 * 1000;

export const updateTexts = {
  desktopOnly: 'Actualizările sunt disponibile doar în aplicația desktop.',
  noSession: 'Sesiune indisponibilă. Reconectați-vă și încercați din nou.',
  upToDate: (version: string) => `Sunteți la zi (v${version})`,
  checkFailed: (cause: string) => `Verificarea a eșuat: ${cause}`,
  installFailed: 'Eroare la instalarea actualizării. Vă rugăm să încercați din nou.'
} as const;

const initialState = (): UpdateState => ({ phase: 'idle', version: '', message: '', manual: false });

export function createUpdateStore(deps: UpdateStoreDeps): UpdateStore {
  const state = writable<UpdateState>(initialState());

  async function checkNow(manual = false): Promise<void> {
    if (!deps.isDesktop()) {
      if (manual) state.set({ ...get(state), phase: 'error', manual: true, message: updateTexts.desktopOnly });
      return;
    }
    const { schoolId, accessToken } = deps.session();
    if (!schoolId || !accessToken) {
      if (manual) state.set({ ...get(state), phase: 'error', manual: true, message: updateTexts.noSession });
      return;
    }
    // A check while an update downloads would put the offer back and could start a second install.
    if (get(state).phase === 'downloading') return;
    state.update((s) => ({ ...s, phase: 'checking', manual, message: '' }));
    try {
      const info = await deps.invoke<UpdateInfo>('check_for_updates', {
        schoolId,
        supabaseUrl: deps.backendUrl,
        supabaseKey: deps.backendKey,
        accessToken
      });
      if (get(state).phase === 'downloading') return;
      if (info.available) {
        state.set({ phase: 'available', version: info.version ?? '', manual, message: '' });
      } else {
        const current = info.current_version;
        state.set({ phase: 'up-to-date', version: current, manual, message: manual ? updateTexts.upToDate(current) : '' });
      }
    } catch (cause) {
      logError('Update check failed:', cause);
      if (get(state).phase === 'downloading') return;
      state.set({ phase: 'error', version: '', manual, message: manual ? updateTexts.checkFailed(toUserMessage(cause, 'Eroare necunoscută')) : '' });
    }
  }

  async function install(): Promise<void> {
    if (get(state).phase === 'downloading') return;
    state.update((s) => ({ ...s, phase: 'downloading', message: '' }));
    try {
      await deps.invoke('install_update');
      await deps.invoke('plugin:process|restart');
    } catch (cause) {
      logError('Update installation failed:', cause);
      state.update((s) => ({ ...s, phase: 'available', message: updateTexts.installFailed }));
    }
  }

  return {
    subscribe: state.subscribe,
    checkNow,
    install,
    dismiss: () => state.set(initialState())
  };
}

/**
 * The notifier's schedule: a check every six hours from now, and one first check as soon as
 * the session names a school and carries a token. Returns the function that stops both.
 */
export function scheduleUpdateChecks(
  store: Pick<UpdateStore, 'checkNow'>,
  sessionChanges: (listener: (session: UpdateSession) => void) => () => void
): () => void {
  const timer = setInterval(() => void store.checkNow(), UPDATE_CHECK_INTERVAL_MS);
  let firstCheckDone = false;
  const unsubscribe = sessionChanges((session) => {
    if (firstCheckDone || !session.schoolId || !session.accessToken) return;
    firstCheckDone = true;
    void store.checkNow();
  });
  return () => {
    clearInterval(timer);
    unsubscribe();
  };
}
