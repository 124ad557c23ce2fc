// Shared set-up of the gateway integration tests: clients of the real
// supabase-js against the running gateway, a superuser connection for
// fixtures and checks, and registration of fresh schools.
import fs from 'node:fs';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import pg from 'pg';

export const url = process.env.BACKEND_URL;
export const anonKey = process.env.BACKEND_ANON_KEY;
export const outbox = process.env.BACKEND_OUTBOX;
const dataDir = path.dirname(path.dirname(process.env.BACKEND_CA));

export function client() {
  return createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: ws },
    global: { headers: { 'x-client-info': 'sarvelin-desktop/2.4.3' } },
  });
}

// A client that sends a given access token, as a page still holding it would.
export function clientWithToken(accessToken) {
  return createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: ws },
    global: { headers: { Authorization: `Bearer ${accessToken}` } },
  });
}

export function serviceKey() {
  return fs.readFileSync(path.join(dataDir, 'secrets', 'service_key'), 'utf8').trim();
}

// A superuser connection for fixtures and for looking behind the gateway.
export async function adminDb() {
  const ports = fs.readFileSync(path.join(dataDir, 'ports'), 'utf8');
  const port = Number(/^db_port=(\d+)/m.exec(ports)[1]);
  const db = new pg.Client({
    host: '127.0.0.1', port, database: 'sarvelin', user: 'sarvelin_admin',
    password: fs.readFileSync(path.join(dataDir, 'secrets', 'db_admin_password'), 'utf8').trim(),
  });
  await db.connect();
  return db;
}

export function uniqueEmail(tag) {
  return `${tag}-${randomUUID().slice(0, 8)}@test.sarvelin.ro`;
}

export const password = 'Parola-Test-2026';

// Signs up an administrator and registers a school for them, as the sign-up
// wizard does; answers the signed-in client and the ids.
export async function registerSchool(tag) {
  const sb = client();
  const email = uniqueEmail(tag);
  const { data, error } = await sb.auth.signUp({ email, password, options: { data: { first_name: 'Ion', last_name: tag } } });
  if (error) throw error;
  const { data: result, error: rpcError } = await sb.rpc('signup_school_and_admin', {
    school_name: `Școala ${tag}`, school_cui: null, school_reg_com: null, school_address: 'Str. Principală 1',
    school_city: 'Brașov', school_county: 'Brașov', school_phone: '+40712345678', school_email: email,
    admin_auth_id: data.user.id, admin_email: email, admin_first_name: 'Ion', admin_last_name: tag, admin_phone: null,
  });
  if (rpcError) throw rpcError;
  if (!result.success) throw new Error(result.error);
  const { data: row, error: rowError } = await sb.from('users').select('id').eq('auth_id', data.user.id).single();
  if (rowError) throw rowError;
  return { sb, email, authId: data.user.id, schoolId: result.school_id, appUserId: row.id };
}

// The newest outbox message addressed to `email`.
export function latestMail(email) {
  const files = fs.readdirSync(outbox).filter((f) => f.endsWith('.eml')).sort();
  for (const file of files.reverse()) {
    const text = fs.readFileSync(path.join(outbox, file), 'utf8');
    if (text.startsWith(`To: ${email}\r\n`)) return text;
  }
  return null;
}

export function linkIn(mail) {
  return /https:\/\/\S+\/auth\/v1\/verify\?\S+/.exec(mail)[0];
}

// Waits until the gateway's schema cache knows a function created by a fixture.
export async function waitForFunction(sb, name, args = {}) {
  for (let i = 0; i < 50; i++) {
    const { error } = await sb.rpc(name, args);
    if (!error || error.code !== 'PGRST202') return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the gateway never saw ${name}`);
}
