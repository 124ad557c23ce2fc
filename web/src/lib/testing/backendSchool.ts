// For unit tests against the local backend: the build's backend settings and a fresh school.
import { createClient } from '@supabase/supabase-js';

export const testBackendUrl = process.env.PUBLIC_BACKEND_URL ?? '';
export const testAnonKey = process.env.PUBLIC_BACKEND_ANON_KEY ?? '';

/** A client of its own (not the interface's), for setting up rows. */
export function newTestClient() {
  return createClient(testBackendUrl, testAnonKey, { auth: { persistSession: false, autoRefreshToken: false } });
}

/** Registers a school and its administrator as the sign-up page does; signs the given client in. */
export async function registerTestSchool(name: string, client = newTestClient()) {
  const email = `unit.${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}@e2e.sarvelin.test`;
  const password = 'Parola123';
  const { data, error } = await client.auth.signUp({ email, password });
  if (error || !data.user) throw error ?? new Error('no user');
  const { data: answer, error: callError } = await client.rpc('signup_school_and_admin', {
    school_name: name, school_cui: null, school_reg_com: null, school_address: 'Str. 1', school_city: 'Arad',
    school_county: 'Arad', school_phone: '+40712345678', school_email: `s.${email}`, admin_auth_id: data.user.id,
    admin_email: email, admin_first_name: 'Ion', admin_last_name: 'Unit', admin_phone: null
  });
  if (callError || !answer?.success) throw callError ?? new Error(answer?.error);
  const { error: signInError } = await client.auth.signInWithPassword({ email, password });
  if (signInError) throw signInError;
  return { email, password, schoolId: answer.school_id as string, client };
}
