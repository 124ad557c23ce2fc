// Local-storage keys of the interface; reads and writes never throw (private modes, no storage).

export const storageKeys = {
  schoolId: 'schoolId',
  appUserId: 'appUserId',
  adminSelectedSchool: 'admin_selected_school',
  sidebarCollapsed: 'sidebarCollapsed',
  lastAppVersion: 'last_app_version',
  signInNotice: 'sign_in_notice'
} as const;

function store(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function readKey(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    // storage full or refused: the value lives only in memory for this page
  }
}

export function removeKey(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    // nothing stored
  }
}
