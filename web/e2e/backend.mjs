// Test helpers that talk to the local backend the way the interface does: supabase-js over HTTPS.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { createClient } from '@supabase/supabase-js';

export const backendUrl = process.env.BACKEND_URL;
export const anonKey = process.env.BACKEND_ANON_KEY;
export const outbox = process.env.BACKEND_OUTBOX;
// Where tests/integration/web_e2e.sh serves the build (a free port of its choosing).
export const baseUrl = process.env.WEB_BASE_URL;
if (!baseUrl) throw new Error('WEB_BASE_URL is not set (run the end-to-end tests through tests/integration/web_e2e.sh)');

let counter = 0;
/** A unique address for this run. */
export function uniqueEmail(label) {
  counter += 1;
  return `${label}.${Date.now().toString(36)}${counter}@e2e.sarvelin.test`;
}

// The gateway lets a connection go after a few idle seconds, and the client's own idle timer
// closes it a second sooner; but that timer cannot fire while a test waits in a synchronous SQL
// call, so the next request may go out on a connection the gateway has already closed. Such a
// request never reached the gateway, and it is sent again, as a browser does for a reused
// connection that closed before any answer; each failed try drops one closed connection of the
// client's pool, so a few tries reach a live or new one.
const closedConnection = new Set(['UND_ERR_SOCKET', 'ECONNRESET', 'EPIPE']);
async function fetchPastClosedConnection(input, init) {
  for (let tries = 1; ; tries += 1) {
    try {
      return await fetch(input, init);
    } catch (error) {
      if (tries >= 4 || !(error instanceof TypeError) || !closedConnection.has(error.cause?.code)) throw error;
    }
  }
}

export function newClient() {
  return createClient(backendUrl, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    global: { fetch: fetchPastClosedConnection }
  });
}

/** Registers a school and its administrator as the sign-up page does; returns the credentials. */
export async function registerSchool(name) {
  const client = newClient();
  const email = uniqueEmail('admin');
  const password = 'Parola123';
  const { data, error } = await client.auth.signUp({ email, password, options: { data: { first_name: 'Ana', last_name: 'Test' } } });
  if (error) throw error;
  const { data: answer, error: callError } = await client.rpc('signup_school_and_admin', {
    school_name: name, school_cui: null, school_reg_com: null, school_address: 'Str. Testului 1', school_city: 'Cluj-Napoca',
    school_county: 'Cluj', school_phone: '+40712345678', school_email: uniqueEmail('school'), admin_auth_id: data.user.id,
    admin_email: email, admin_first_name: 'Ana', admin_last_name: 'Test', admin_phone: null
  });
  if (callError || !answer?.success) throw callError ?? new Error(answer?.error ?? 'sign-up failed');
  return { email, password, schoolId: answer.school_id, name };
}

/** Runs SQL as the database owner (for what no user may do, such as naming a super administrator). */
export function runSql(sql) {
  const command = process.env.BACKEND_SQL;
  if (!command) throw new Error('BACKEND_SQL is not set');
  return execFileSync('bash', ['-c', command], { input: sql, encoding: 'utf8' });
}

/** The newest message in the outbox addressed to someone, waiting for it to arrive. */
export async function waitForMail(address, { after = 0, timeoutMs = 15000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const messages = readdirSync(outbox)
      .map((name) => join(outbox, name))
      .filter((path) => statSync(path).isFile() && statSync(path).mtimeMs >= after)
      .map((path) => ({ path, text: readFileSync(path, 'utf8'), time: statSync(path).mtimeMs }))
      .filter((message) => message.text.toLowerCase().includes(address.toLowerCase()))
      .sort((a, b) => b.time - a.time);
    if (messages.length > 0) return messages[0].text;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`No mail for ${address} in the outbox`);
}

/** The first link of a message that leads somewhere with a token. */
export function linkIn(text) {
  const links = [...text.replace(/=\r?\n/g, '').matchAll(/https?:\/\/[^\s"'<>]+|sarvelin:\/\/[^\s"'<>]+/g)].map((m) => m[0].replace(/&amp;/g, '&'));
  const link = links.find((candidate) => /token|verify|access_token/.test(candidate));
  if (!link) throw new Error(`No link in the message:\n${text}`);
  return link;
}

/** Rows of a query run as the database owner, each a list of its columns as text. */
export function sqlRows(sql) {
  const output = runSql(`\\pset tuples_only on\n\\pset format unaligned\n${sql}`);
  return output
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => line.split('|'));
}

/** The school of the account that signs in with this address. */
export function schoolOfLogin(email) {
  return sqlRows(`SELECT school_id FROM public.users WHERE email = lower('${email.replace(/'/g, "''")}');`)[0][0];
}

/**
 * Loads the demo school (only its missing rows come back) and answers its administrator's
 * login (DEMO_LOGIN, DEMO_PASSWORD) with the school's id (schoolId).
 */
export function demoSchool() {
  const demo = backendCommand('demo');
  return { ...demo, schoolId: schoolOfLogin(demo.DEMO_LOGIN) };
}

/** Runs scripts/backend with arguments and answers the KEY=value lines it prints. */
export function backendCommand(...args) {
  const script = new URL('../../scripts/backend', import.meta.url).pathname;
  const output = execFileSync(script, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return Object.fromEntries(
    output
      .split('\n')
      .map((line) => /^([A-Z_]+)=(.*)$/.exec(line))
      .filter(Boolean)
      .map((match) => [match[1], match[2]])
  );
}

/** Today's calendar date where the browser runs the interface (Romanian time). */
export function todayInBucharest() {
  return new Intl.DateTimeFormat('en-CA', { timeZone: 'Europe/Bucharest' }).format(new Date());
}

/** The calendar date some days from today in Bucharest (YYYY-MM-DD); negative days for the past. */
export function dateInBucharest(daysFromToday) {
  const [y, m, d] = todayInBucharest().split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d + daysFromToday)).toISOString().slice(0, 10);
}

/** "12.604,50 RON" as a number. */
export function parseRon(text) {
  return Number(text.replace(/\s*RON\s*$/, '').replace(/\./g, '').replace(',', '.'));
}
