// For tests against the local backend: a new school whose administrator is signed in on a
// client of the test's own (not the interface's), for setting up rows.
import { createClient } from '@supabase/supabase-js';
import { anonKey, backendUrl, registerSchool } from './registerSchool';

export { anonKey, backendUrl };

export async function registerSignedInSchool(name: string) {
  const school = await registerSchool(name);
  const client = createClient(backendUrl, anonKey, { auth: { persistSession: false, autoRefreshToken: false } });
  const { error } = await client.auth.signInWithPassword({ email: school.email, password: school.password });
  if (error) throw error;
  return { ...school, client };
}
