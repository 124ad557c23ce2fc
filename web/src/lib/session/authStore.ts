// The signed-in session and the user's own school, kept in one subscribable store.
import { get, writable } from 'svelte/store';
import type { Session, User } from '@supabase/supabase-js';
import { backendClient, dropLocalSession } from './backendClient';
import { lookupAppUser } from './lookupAppUser';
import { readKey, removeKey, storageKeys, writeKey } from './storage';
import { adminStore } from './adminStore';
import { endSessionOnRefusal } from './sessionEnd';
import { loadAnalyticsConsent, trackEvent } from '$lib/analytics/analytics';
import { isDesktop } from '$lib/native/bridge';
import { error as logError } from '$lib/helpers/logger';
import { toUserMessage } from '$lib/helpers/errors';

export interface AuthState {
  user: User | null;
  session: Session | null;
  loading: boolean;
  schoolId: string | null;
  appUserId: string | null;
}

export interface SchoolSignup {
  name: string;
  cui?: string | null;
  reg_com?: string | null;
  address: string;
  city: string;
  county: string;
  phone: string;
  email: string;
}

export interface AdminSignup {
  email: string;
  password: string;
  first_name: string;
  last_name: string;
  phone?: string | null;
}

const initialState = (): AuthState => ({ user: null, session: null, loading: true, schoolId: null, appUserId: null });

const state = writable<AuthState>(initialState());

/** Where the links of authentication e-mails lead: the page itself, or the desktop program's link scheme. */
export function authLinkTarget(browserPath: string, deepLinkKey: string): string {
  if (isDesktop()) return `sarvelin://${deepLinkKey}`;
  return `${window.location.origin}${browserPath}`;
}

function metadataSchoolId(user: User | null | undefined): string | null {
  const value = user?.user_metadata?.school_id;
  return typeof value === 'string' && value !== '' ? value : null;
}

/** Looks up the users row in the background; its school id wins over the stored one. */
function refreshFromUsersRow(user: User, chosenSchoolId: string | null): void {
  // Started outside the notification callback: the backend client must not be re-entered from it.
  setTimeout(() => {
    lookupAppUser(user.id)
      .then(({ schoolId, appUserId }) => {
        if (schoolId && schoolId !== chosenSchoolId) {
          writeKey(storageKeys.schoolId, schoolId);
          state.update((s) => ({ ...s, schoolId }));
        }
        if (appUserId) {
          writeKey(storageKeys.appUserId, appUserId);
          state.update((s) => ({ ...s, appUserId }));
        }
      })
      .catch((cause) => console.warn('Background user info fetch failed:', cause));
  }, 0);
}

async function startUp(): Promise<void> {
  try {
    const { data, error } = await backendClient.auth.getSession();
    if (error) throw error;
    const session = data.session;
    const user = session?.user ?? null;
    const stored = readKey(storageKeys.schoolId);
    const schoolId = stored ? stored : metadataSchoolId(user);
    if (user) refreshFromUsersRow(user, schoolId);
    if (schoolId) writeKey(storageKeys.schoolId, schoolId);
    state.update((s) => ({ ...s, session, user, loading: false, schoolId }));
  } catch (cause) {
    console.warn('Auth session initialization failed:', cause);
    state.update((s) => ({ ...s, loading: false }));
  }
}

// Sign-in and sign-out are reported by the actions themselves: the client also announces a
// session taken up again at every page load (and when the window comes back into view).
function listenToAuthChanges(): void {
  backendClient.auth.onAuthStateChange((_event, session) => {
    const user = session?.user ?? null;
    const stored = readKey(storageKeys.schoolId);
    const schoolId = user && stored ? stored : metadataSchoolId(user);
    if (user) refreshFromUsersRow(user, schoolId);
    if (schoolId) writeKey(storageKeys.schoolId, schoolId);
    else removeKey(storageKeys.schoolId);
    state.update((s) => ({ ...s, session, user, schoolId }));
  });
}

if (typeof window !== 'undefined') {
  endSessionOnRefusal();
  void startUp();
  listenToAuthChanges();
}

function clearLocalState(): void {
  removeKey(storageKeys.schoolId);
  removeKey(storageKeys.appUserId);
  removeKey(storageKeys.adminSelectedSchool);
  adminStore.reset();
  state.set(initialState());
}

const accountExistsCodes = new Set(['user_already_exists', 'email_exists']);

/**
 * The account of a sign-up. When the address already has one, a registration whose school step
 * failed earlier is taken up again by signing in with the same password; an account that already
 * has its school, or a different password, is refused as already registered.
 */
async function createOrResumeAccount(admin: AdminSignup): Promise<User> {
  const { data, error } = await backendClient.auth.signUp({
    email: admin.email,
    password: admin.password,
    options: {
      data: { first_name: admin.first_name, last_name: admin.last_name },
      emailRedirectTo: authLinkTarget('/auth/confirm', 'confirm-email')
    }
  });
  if (!error) {
    if (!data.user) throw new Error('Utilizatorul nu a fost creat');
    return data.user;
  }
  if (!accountExistsCodes.has(error.code ?? '')) throw error;
  const resumed = await backendClient.auth.signInWithPassword({ email: admin.email, password: admin.password });
  if (resumed.error || !resumed.data.user) throw error;
  const { schoolId } = await lookupAppUser(resumed.data.user.id);
  if (schoolId) {
    await backendClient.auth.signOut({ scope: 'local' }).catch(() => undefined);
    throw error;
  }
  return resumed.data.user;
}

export const authStore = {
  subscribe: state.subscribe,

  async signIn(email: string, password: string) {
    const { data, error } = await backendClient.auth.signInWithPassword({ email, password });
    if (error) throw error;
    // The school's consent decides whether the sign-in is reported; an account whose metadata
    // does not name its school is looked up (the same read the session notice starts).
    const schoolId = metadataSchoolId(data.user) ?? (data.user ? (await lookupAppUser(data.user.id)).schoolId : null);
    if (schoolId) await loadAnalyticsConsent(schoolId);
    await trackEvent('user_login', { auth_method: 'password' });
    return data;
  },

  /**
   * Signs out. When the backend cannot be reached the session is still dropped on this
   * computer, so a user who leaves an offline machine is signed out all the same.
   */
  async signOut(): Promise<void> {
    await trackEvent('user_logout');
    let error: unknown = null;
    try {
      ({ error } = await backendClient.auth.signOut());
    } catch (cause) {
      error = cause;
    }
    if (error) {
      logError('Sign-out at the backend failed, signing out on this computer:', error);
      dropLocalSession();
    }
    clearLocalState();
  },

  async resetPasswordForEmail(email: string, redirectTo?: string): Promise<void> {
    const target = redirectTo ?? authLinkTarget('/reset-password', 'reset-password');
    const { error } = await backendClient.auth.resetPasswordForEmail(email, { redirectTo: target });
    if (error) throw error;
  },

  async updatePassword(password: string): Promise<void> {
    const { error } = await backendClient.auth.updateUser({ password });
    if (error) throw error;
  },

  async signUp(school: SchoolSignup, admin: AdminSignup): Promise<{ schoolId: string; user: User }> {
    const user = await createOrResumeAccount(admin);

    const { data: answer, error: callError } = await backendClient.rpc('signup_school_and_admin', {
      school_name: school.name,
      school_cui: school.cui || null,
      school_reg_com: school.reg_com || null,
      school_address: school.address,
      school_city: school.city,
      school_county: school.county,
      school_phone: school.phone,
      school_email: school.email,
      admin_auth_id: user.id,
      admin_email: admin.email,
      admin_first_name: admin.first_name,
      admin_last_name: admin.last_name,
      admin_phone: admin.phone || null
    });
    if (callError) throw new Error(`Eroare la crearea școlii: ${toUserMessage(callError)}`);
    const result = answer as { success?: boolean; school_id?: string; error?: string } | null;
    if (!result || result.success !== true) {
      throw new Error(`Eroare la crearea școlii: ${result?.error || 'Eroare necunoscută'}`);
    }
    const schoolId = result.school_id as string;
    // The metadata lets a later sign-in know its school at once; its outcome is not needed.
    await backendClient.auth
      .updateUser({ data: { school_id: schoolId, first_name: admin.first_name, last_name: admin.last_name } })
      .catch(() => undefined);
    return { schoolId, user };
  }
};

export function currentAuthState(): AuthState {
  return get(state);
}
