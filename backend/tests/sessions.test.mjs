// A session that was signed out, or whose account's password was changed
// elsewhere, authorises nothing any more: not REST reads or writes, not RPC,
// not storage, not functions, even though its access token is still signed
// and unexpired.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  client, clientWithToken, adminDb, registerSchool, password, latestMail, linkIn,
} from './helpers.mjs';

const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
let db;
before(async () => { db = await adminDb(); });
after(async () => { await db.end(); });

// What a holder of `token` gets from each kind of route, as HTTP statuses.
async function statuses(token, school) {
  const sb = clientWithToken(token);
  const read = await sb.from('schools').select('id, name').eq('id', school.schoolId);
  const write = await sb.from('schools').update({ name: 'Preluată' }).eq('id', school.schoolId).select('id');
  const rpc = await sb.rpc('current_school_id');
  const upload = await sb.storage.from('school-assets')
    .upload(`${school.schoolId}/logo.png`, new Blob([png], { type: 'image/png' }), { contentType: 'image/png', upsert: true });
  // Well-formed but naming no school: a live caller gets 400, an ended one 401.
  const fn = await sb.functions.invoke('create-school-user', {
    body: { school_id: 'x', email: 'nou@test.sarvelin.ro', password: 'Parola-Noua-1', first_name: 'A', last_name: 'B', role_id: 'y' } });
  return {
    read: read.status,
    write: write.status,
    rpc: rpc.status,
    storage: upload.error ? Number(upload.error.statusCode ?? upload.error.status) : 200,
    function: fn.error ? fn.error.context.status : 200,
  };
}

const live = { read: 200, write: 200, rpc: 200, storage: 200, function: 400 };
const ended = { read: 401, write: 401, rpc: 401, storage: 401, function: 401 };

async function schoolName(school) {
  const { rows } = await db.query('SELECT name FROM public.schools WHERE id = $1', [school.schoolId]);
  return rows[0].name;
}

async function signIn(email, pass = password) {
  const sb = client();
  const { data, error } = await sb.auth.signInWithPassword({ email, password: pass });
  assert.ifError(error);
  return { sb, session: data.session };
}

test('signing out ends the session on every route, and only the sessions it names', async () => {
  const school = await registerSchool('sess-out');
  const { data: { session: first } } = await school.sb.auth.getSession();
  const second = await signIn(school.email);
  assert.deepEqual(await statuses(first.access_token, school), live);
  assert.deepEqual(await statuses(second.session.access_token, school), live);

  // Signing out on this computer only: the other session goes on.
  assert.ifError((await second.sb.auth.signOut({ scope: 'local' })).error);
  await db.query('UPDATE public.schools SET name = $2 WHERE id = $1', [school.schoolId, 'Școala Neatinsă']);
  assert.deepEqual(await statuses(second.session.access_token, school), ended);
  assert.equal(await schoolName(school), 'Școala Neatinsă', 'the refused write changed nothing');
  assert.deepEqual(await statuses(first.access_token, school), live);

  // Signing out everywhere ends the rest.
  const third = await signIn(school.email);
  assert.ifError((await school.sb.auth.signOut()).error);
  await db.query('UPDATE public.schools SET name = $2 WHERE id = $1', [school.schoolId, 'Școala Neatinsă']);
  assert.deepEqual(await statuses(first.access_token, school), ended);
  assert.deepEqual(await statuses(third.session.access_token, school), ended);
  assert.equal(await schoolName(school), 'Școala Neatinsă');
});

test('a password change ends every other session of the account, the one that made it goes on', async () => {
  const school = await registerSchool('sess-pass');
  const { data: { session: old } } = await school.sb.auth.getSession();
  const changer = await signIn(school.email);
  assert.deepEqual(await statuses(old.access_token, school), live);

  assert.ifError((await changer.sb.auth.updateUser({ password: 'Parola-Schimbata-1' })).error);
  assert.deepEqual(await statuses(old.access_token, school), ended);
  const refresh = await client().auth.refreshSession({ refresh_token: old.refresh_token });
  assert.ok(refresh.error, 'the old session cannot be refreshed either');
  assert.deepEqual(await statuses(changer.session.access_token, school), live);

  // The same through a recovery link: the reset ends the sessions held elsewhere.
  const elsewhere = await signIn(school.email, 'Parola-Schimbata-1');
  assert.ifError((await client().auth.resetPasswordForEmail(school.email)).error);
  const res = await fetch(linkIn(latestMail(school.email)), { redirect: 'manual' });
  const fragment = new URLSearchParams(new URL(res.headers.get('location')).hash.slice(1));
  const page = client();
  assert.ifError((await page.auth.setSession({
    access_token: fragment.get('access_token'), refresh_token: fragment.get('refresh_token') })).error);
  assert.ifError((await page.auth.updateUser({ password: 'Parola-Resetata-1' })).error);
  assert.deepEqual(await statuses(elsewhere.session.access_token, school), ended);
  assert.deepEqual(await statuses(changer.session.access_token, school), ended);
  const { data: { session: reset } } = await page.auth.getSession();
  assert.deepEqual(await statuses(reset.access_token, school), live);
});
