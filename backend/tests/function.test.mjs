// The function create-school-user: who may call it, and that the account and
// its users row are created together or not at all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { FunctionsHttpError } from '@supabase/supabase-js';
import { registerSchool, client, adminDb, uniqueEmail } from './helpers.mjs';

let a, b, db, secretaryRole, adminRoleB;

before(async () => {
  a = await registerSchool('fn-a');
  b = await registerSchool('fn-b');
  db = await adminDb();
  ({ rows: [{ id: secretaryRole }] } = await db.query(
    "SELECT id FROM public.roles WHERE school_id = $1 AND NOT is_admin ORDER BY name LIMIT 1", [a.schoolId]));
  ({ rows: [{ id: adminRoleB }] } = await db.query(
    'SELECT id FROM public.roles WHERE school_id = $1 AND is_admin', [b.schoolId]));
});
after(async () => { await db.end(); });

async function errorText(error) {
  assert.ok(error instanceof FunctionsHttpError, String(error));
  return (await error.context.json()).error;
}

function body(school, email, roleId) {
  return { school_id: school.schoolId, email, password: 'Generata-2026', first_name: 'Maria', last_name: 'Secretar', role_id: roleId };
}

test('an administrator creates a user of the school; the row appears and the account signs in', async () => {
  const email = uniqueEmail('secretary');
  const { data, error } = await a.sb.functions.invoke('create-school-user', { body: body(a, email, secretaryRole) });
  assert.ifError(error);
  assert.equal(data.success, true);
  const { data: rows } = await a.sb.from('users').select('email, role_id, school_id').eq('email', email);
  assert.deepEqual(rows, [{ email, role_id: secretaryRole, school_id: a.schoolId }]);
  assert.ifError((await client().auth.signInWithPassword({ email, password: 'Generata-2026' })).error);

  const again = await a.sb.functions.invoke('create-school-user', { body: body(a, email, secretaryRole) });
  assert.match(await errorText(again.error), /Există deja un cont/);
});

test('callers without the right are refused with an error text', async () => {
  // Another school's administrator.
  let { error } = await b.sb.functions.invoke('create-school-user', { body: body(a, uniqueEmail('x'), secretaryRole) });
  assert.match(await errorText(error), /Nu aveți dreptul/);
  // A user of the school who is not an administrator.
  const email = uniqueEmail('plain');
  assert.ifError((await a.sb.functions.invoke('create-school-user', { body: body(a, email, secretaryRole) })).error);
  const plain = client();
  await plain.auth.signInWithPassword({ email, password: 'Generata-2026' });
  ({ error } = await plain.functions.invoke('create-school-user', { body: body(a, uniqueEmail('y'), secretaryRole) }));
  assert.match(await errorText(error), /Nu aveți dreptul/);
  // Nobody signed in.
  ({ error } = await client().functions.invoke('create-school-user', { body: body(a, uniqueEmail('z'), secretaryRole) }));
  assert.equal(error.context.status, 401);
  assert.ok(await errorText(error));
});

test('a super administrator creates users for any school', async () => {
  const boss = await registerSchool('fn-super');
  await db.query('UPDATE public.users SET is_super_admin = true WHERE id = $1', [boss.appUserId]);
  try {
    const email = uniqueEmail('by-super');
    const { data, error } = await boss.sb.functions.invoke('create-school-user', { body: body(a, email, secretaryRole) });
    assert.ifError(error);
    assert.equal(data.user.school_id, a.schoolId);
  } finally {
    await db.query('UPDATE public.users SET is_super_admin = false WHERE id = $1', [boss.appUserId]);
  }
});

test('a failure after the account was made leaves no account behind', async () => {
  const email = uniqueEmail('half');
  // A role of another school: the users row is refused after the account insert.
  const { error } = await a.sb.functions.invoke('create-school-user', { body: body(a, email, adminRoleB) });
  assert.match(await errorText(error), /Rolul/);
  const { rows } = await db.query('SELECT 1 FROM auth.users WHERE lower(email) = $1', [email]);
  assert.equal(rows.length, 0);
  const missing = await a.sb.functions.invoke('create-school-user', { body: { school_id: a.schoolId } });
  assert.match(await errorText(missing.error), /lipsește/);
});

test('names too long for the new account\'s tokens are refused before anything is made', async () => {
  for (const [first, last] of [['M'.repeat(5000), 'Pop'], ['Ana', 'ș'.repeat(2100)]]) {
    const email = uniqueEmail('long-name');
    const { error } = await a.sb.functions.invoke('create-school-user', {
      body: { ...body(a, email, secretaryRole), first_name: first, last_name: last } });
    assert.equal(error.context.status, 422);
    assert.match(await errorText(error), /prea lung/);
    const { rows } = await db.query('SELECT 1 FROM auth.users WHERE lower(email) = $1', [email]);
    assert.equal(rows.length, 0);
  }
});
