// For tests against the local backend: a new school with its administrator, registered the
// way the sign-up page does it.
import { createClient } from '@supabase/supabase-js';

export const backendUrl = process.env.PUBLIC_BACKEND_URL ?? '';
export const anonKey = process.env.PUBLIC_BACKEND_ANON_KEY ?? '';

export async function registerSchool(name: string, label = 'unit') {
  const client = createClient(backendUrl, anonKey, { auth: { persistSession: false, autoRefreshToken: false } });
  const email = `${label}.${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}@e2e.sarvelin.test`;
  const password = 'Parola123';
  const { data, error } = await client.auth.signUp({ email, password });
  if (error || !data.user) throw error ?? new Error('no user');
  const { data: answer, error: callError } = await client.rpc('signup_school_and_admin', {
    school_name: name, school_cui: null, school_reg_com: null, school_address: 'Str. 1', school_city: 'Arad',
    school_county: 'Arad', school_phone: '+40712345678', school_email: `s.${email}`, admin_auth_id: data.user.id,
    admin_email: email, admin_first_name: 'Ion', admin_last_name: 'Unit', admin_phone: null
  });
  if (callError || !answer?.success) throw callError ?? new Error(answer?.error);
  return { email, password, schoolId: answer.school_id as string };
}
