// A super administrator's choice of school, and the tenant id every page works for.
import { derived, get, writable } from 'svelte/store';
import { readKey, removeKey, storageKeys, writeKey } from './storage';

export interface AdminState {
  isSuperAdmin: boolean;
  selectedSchoolId: string | null;
  originalSchoolId: string | null;
}

function getEffectiveSchoolId(state: AdminState): string {
  if (state.selectedSchoolId) return state.selectedSchoolId;
  if (state.originalSchoolId) return state.originalSchoolId;
  return '';
}

function createAdminStore() {
  const state = writable<AdminState>({
    isSuperAdmin: false,
    selectedSchoolId: readKey(storageKeys.adminSelectedSchool),
    originalSchoolId: null
  });

  return {
    subscribe: state.subscribe,

    initialize(isSuperAdmin: boolean, ownSchoolId: string | null): void {
      let selected = readKey(storageKeys.adminSelectedSchool);
      if (!isSuperAdmin && selected !== null) {
        removeKey(storageKeys.adminSelectedSchool);
        selected = null;
      }
      state.set({ isSuperAdmin, selectedSchoolId: selected, originalSchoolId: ownSchoolId });
    },

    setSchool(schoolId: string | null): void {
      if (schoolId) writeKey(storageKeys.adminSelectedSchool, schoolId);
      else removeKey(storageKeys.adminSelectedSchool);
      state.update((s) => ({ ...s, selectedSchoolId: schoolId }));
    },

    getEffectiveSchoolId,

    clear(): void {
      removeKey(storageKeys.adminSelectedSchool);
      state.update((s) => ({ ...s, selectedSchoolId: null }));
    },

    reset(): void {
      removeKey(storageKeys.adminSelectedSchool);
      state.set({ isSuperAdmin: false, selectedSchoolId: null, originalSchoolId: null });
    }
  };
}

export const adminStore = createAdminStore();

export const effectiveSchoolId = derived(adminStore, (state) => getEffectiveSchoolId(state));

/** The tenant id in effect right now (for writes and audit records). */
export function currentEffectiveSchoolId(): string {
  return get(effectiveSchoolId);
}
