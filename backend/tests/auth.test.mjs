// Authentication through supabase-js: sign-up, sign-in, refresh, update,
// password reset through the outbox link, sign-out, deactivation, finishing a
// half-done registration by signing in, and the rate-limit message form.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { client, adminDb, uniqueEmail, password, registerSchool, latestMail, linkIn, url, anonKey } from './helpers.mjs';

let db;
before(async () => { db = await adminDb(); });
after(async () => { await db.end(); });

test('sign-up with metadata gives a session whose token carries the claims', async () => {
  const sb = client();
  const email = uniqueEmail('signup');
  const { data, error } = await sb.auth.signUp({ email, password, options: { data: { first_name: 'Ana', last_name: 'Pop' } } });
  assert.ifError(error);
  assert.equal(data.user.email, email);
  assert.deepEqual(data.user.user_metadata, { first_name: 'Ana', last_name: 'Pop' });
  const claims = JSON.parse(Buffer.from(data.session.access_token.split('.')[1], 'base64url'));
  assert.equal(claims.sub, data.user.id);
  assert.equal(claims.role, 'authenticated');
  assert.equal(claims.email, email);
  assert.ok(claims.exp > Date.now() / 1000);
  assert.equal(claims.user_metadata.first_name, 'Ana');

  // Stored as bcrypt, never in the clear.
  const { rows } = await db.query('SELECT encrypted_password FROM auth.users WHERE id = $1', [data.user.id]);
  assert.match(rows[0].encrypted_password, /^\$2b\$10\$/);

  // An account without a school is still an account: signing up again is refused.
  const again = await client().auth.signUp({ email, password });
  assert.equal(again.error.code, 'user_already_exists');
  assert.equal(again.error.status, 422);
});

test('sign-up of an e-mail that belongs to a school user is refused', async () => {
  const school = await registerSchool('taken');
  const { error } = await client().auth.signUp({ email: school.email, password: 'Alta-Parola-1' });
  assert.equal(error.code, 'user_already_exists');
  const signIn = await client().auth.signInWithPassword({ email: school.email, password });
  assert.ifError(signIn.error, 'the old password still works');
});

test('a half-done registration is never taken over by signing up again; its owner finishes it by signing in', async () => {
  const email = uniqueEmail('retry');
  const first = client();
  const { data } = await first.auth.signUp({ email, password: 'Prima-Parola-1' });
  // The school procedure fails (here: missing school name), as a registration that broke half-way.
  const school = (name) => ({
    school_name: name, school_cui: null, school_reg_com: null, school_address: 'a', school_city: 'b', school_county: 'c',
    school_phone: '+40712345678', school_email: email, admin_auth_id: data.user.id, admin_email: email,
    admin_first_name: 'X', admin_last_name: 'Y', admin_phone: null });
  const failed = await first.rpc('signup_school_and_admin', school(''));
  assert.equal(failed.data.success, false);

  // Someone else signs up with the address, in any spelling and with any password: refused, nothing changes.
  const spellings = [email, email.toUpperCase(), ` ${email} `, email.replace('i', '\u0130')];
  for (const spelling of spellings) {
    for (const pass of ['A-Doua-Parola-2', 'Prima-Parola-1']) {
      const retry = await client().auth.signUp({ email: spelling, password: pass, options: { data: { first_name: 'Nou' } } });
      assert.equal(retry.error?.code, 'user_already_exists', `${spelling} / ${pass}`);
    }
  }
  const intruder = await client().auth.signInWithPassword({ email, password: 'A-Doua-Parola-2' });
  assert.equal(intruder.error.code, 'invalid_credentials');
  const { data: kept } = await first.auth.getUser();
  assert.deepEqual(kept.user.user_metadata, {}, 'the metadata was not replaced');

  // The owner signs in with the password of the first attempt and finishes the school step.
  const owner = client();
  assert.ifError((await owner.auth.signInWithPassword({ email, password: 'Prima-Parola-1' })).error);
  const done = await owner.rpc('signup_school_and_admin', school('Școala Reluată'));
  assert.equal(done.data.success, true, JSON.stringify(done.data));
});

test('password sign-in, refresh with rotation, and reuse of a spent refresh token', async () => {
  const school = await registerSchool('refresh');
  const sb = client();
  let { data, error } = await sb.auth.signInWithPassword({ email: school.email, password });
  assert.ifError(error);
  const firstRefresh = data.session.refresh_token;

  ({ data, error } = await sb.auth.refreshSession());
  assert.ifError(error);
  assert.notEqual(data.session.refresh_token, firstRefresh);
  const secondRefresh = data.session.refresh_token;

  // A concurrent refresh with the token just spent gets a token of the same session.
  const concurrent = await client().auth.refreshSession({ refresh_token: firstRefresh });
  assert.ifError(concurrent.error);

  // A token spent a while ago comes back: the whole session ends, the newer token with it.
  await db.query("UPDATE auth.refresh_tokens SET revoked_at = now() - interval '1 minute' WHERE revoked");
  const reuse = await client().auth.refreshSession({ refresh_token: firstRefresh });
  assert.equal(reuse.error.code, 'refresh_token_already_used');
  const after = await client().auth.refreshSession({ refresh_token: secondRefresh });
  assert.ok(after.error);

  const wrong = await client().auth.signInWithPassword({ email: school.email, password: 'nope-nope' });
  assert.equal(wrong.error.message, 'Invalid login credentials');
  assert.equal(wrong.error.status, 400);
  const unknown = await client().auth.signInWithPassword({ email: uniqueEmail('nobody'), password });
  assert.equal(unknown.error.message, 'Invalid login credentials');
});

test('update of password and metadata, read of the user', async () => {
  const school = await registerSchool('update');
  let { data, error } = await school.sb.auth.updateUser({ data: { school_id: school.schoolId, last_name: null } });
  assert.ifError(error);
  assert.deepEqual(data.user.user_metadata, { first_name: 'Ion', school_id: school.schoolId });
  ({ error } = await school.sb.auth.updateUser({ password: 'Parola-Noua-2026' }));
  assert.ifError(error);
  ({ data, error } = await school.sb.auth.getUser());
  assert.ifError(error);
  assert.equal(data.user.user_metadata.school_id, school.schoolId);
  ({ error } = await client().auth.signInWithPassword({ email: school.email, password: 'Parola-Noua-2026' }));
  assert.ifError(error);
  ({ error } = await school.sb.auth.updateUser({ password: '123' }));
  assert.equal(error.code, 'weak_password');
});

test('password reset through the outbox link, then sign-in with the new password', async () => {
  const school = await registerSchool('reset');
  const sb = client();
  // A page on any loopback port gets its link back (test servers pick free ports).
  const redirectTo = 'http://localhost:38517/reset-password';
  const { error } = await sb.auth.resetPasswordForEmail(school.email, { redirectTo });
  assert.ifError(error);
  const mail = latestMail(school.email);
  assert.ok(mail, 'a message in the outbox');
  const link = linkIn(mail);

  const res = await fetch(link, { redirect: 'manual' });
  assert.equal(res.status, 303);
  const location = new URL(res.headers.get('location'));
  assert.equal(`${location.origin}${location.pathname}`, redirectTo);
  const fragment = new URLSearchParams(location.hash.slice(1));
  assert.equal(fragment.get('type'), 'recovery');

  // The reset page takes up the session from the fragment and sets the password.
  const page = client();
  const set = await page.auth.setSession({ access_token: fragment.get('access_token'), refresh_token: fragment.get('refresh_token') });
  assert.ifError(set.error);
  assert.ifError((await page.auth.updateUser({ password: 'Resetata-2026' })).error);
  assert.ifError((await client().auth.signInWithPassword({ email: school.email, password: 'Resetata-2026' })).error);

  // The link works once.
  const reused = await fetch(link, { redirect: 'manual' });
  assert.match(reused.headers.get('location'), /#error=access_denied&error_code=otp_expired/);

  // Asking again at once is rate-limited with the waiting time in the message.
  const again = await sb.auth.resetPasswordForEmail(school.email, { redirectTo });
  assert.equal(again.error.status, 429);
  assert.match(again.error.message, /request this after \d+ seconds/);
});

test('reset links lead only back to the application', async () => {
  const school = await registerSchool('redirect');
  await client().auth.resetPasswordForEmail(school.email, { redirectTo: 'https://evil.example.com/steal' });
  const res = await fetch(linkIn(latestMail(school.email)), { redirect: 'manual' });
  assert.match(res.headers.get('location'), /^app:\/\/localhost#access_token=/);
  // The desktop's deep link is a place the link may lead back to.
  const desktop = await registerSchool('redirect-desktop');
  await client().auth.resetPasswordForEmail(desktop.email, { redirectTo: 'sarvelin://reset-password' });
  const back = await fetch(linkIn(latestMail(desktop.email)), { redirect: 'manual' });
  assert.match(back.headers.get('location'), /^sarvelin:\/\/reset-password#access_token=/);
  // An unknown address gets the same answer and no message.
  const email = uniqueEmail('ghost');
  assert.ifError((await client().auth.resetPasswordForEmail(email)).error);
  assert.equal(latestMail(email), null);
});

test('sign-out ends the session: its refresh token and user read are refused', async () => {
  const school = await registerSchool('signout');
  const { data: { session } } = await school.sb.auth.getSession();
  assert.ifError((await school.sb.auth.signOut()).error);
  const refresh = await client().auth.refreshSession({ refresh_token: session.refresh_token });
  assert.equal(refresh.error.code, 'refresh_token_not_found');
  const res = await fetch(`${url}/auth/v1/user`, { headers: { apikey: anonKey, Authorization: `Bearer ${session.access_token}` } });
  assert.equal(res.status, 403);
});

test('a deactivated user can neither sign in nor refresh', async () => {
  const school = await registerSchool('deactivated');
  const { data: { session } } = await school.sb.auth.getSession();
  await db.query('UPDATE public.users SET deleted_at = now() WHERE id = $1', [school.appUserId]);
  const signIn = await client().auth.signInWithPassword({ email: school.email, password });
  assert.equal(signIn.error.code, 'user_banned');
  assert.match(signIn.error.message, /dezactivat/);
  // The access token still held reads nothing.
  const { data } = await school.sb.from('schools').select('id');
  assert.deepEqual(data, []);
  // Refreshing is refused and ends the session: its access token no longer authorises anything.
  const refresh = await client().auth.refreshSession({ refresh_token: session.refresh_token });
  assert.equal(refresh.error.code, 'user_banned');
  const after = await school.sb.from('schools').select('id');
  assert.equal(after.error.code, 'PGRST301');
  await db.query('UPDATE public.users SET deleted_at = NULL WHERE id = $1', [school.appUserId]);
  assert.ifError((await client().auth.signInWithPassword({ email: school.email, password })).error);
});

test('requests without our API key or with a forged token are refused', async () => {
  let res = await fetch(`${url}/rest/v1/schools`);
  assert.equal(res.status, 401);
  const forged = `${anonKey.split('.').slice(0, 2).join('.')}.${Buffer.from('x'.repeat(32)).toString('base64url')}`;
  res = await fetch(`${url}/rest/v1/schools`, { headers: { apikey: forged } });
  assert.equal(res.status, 401);
  const none = Buffer.from('{"alg":"none","typ":"JWT"}').toString('base64url');
  const serviceClaims = Buffer.from('{"role":"service_role"}').toString('base64url');
  res = await fetch(`${url}/rest/v1/schools`, { headers: { apikey: anonKey, Authorization: `Bearer ${none}.${serviceClaims}.` } });
  assert.equal(res.status, 401);
});

test('CORS answers the application origins and no other', async () => {
  for (const origin of ['app://localhost', 'http://localhost:5173', 'http://127.0.0.1:4173', 'http://127.0.0.1:41999']) {
    const res = await fetch(`${url}/rest/v1/schools`, {
      method: 'OPTIONS', headers: { Origin: origin, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'apikey, authorization, x-client-info' } });
    assert.equal(res.headers.get('access-control-allow-origin'), origin);
    assert.match(res.headers.get('access-control-allow-headers'), /x-client-info/);
  }
  let res;
  for (const origin of ['https://evil.example.com', 'http://localhost.evil.example.com:4173', 'http://127.0.0.1:4173@evil.example.com', 'https://127.0.0.1:4173']) {
    res = await fetch(`${url}/rest/v1/schools`, { method: 'OPTIONS', headers: { Origin: origin } });
    assert.equal(res.headers.get('access-control-allow-origin'), null, origin);
  }
  // Error answers carry the headers too, so the page can read the error.
  res = await fetch(`${url}/rest/v1/schools`, { headers: { Origin: 'app://localhost' } });
  assert.equal(res.status, 401);
  assert.equal(res.headers.get('access-control-allow-origin'), 'app://localhost');
  assert.match(res.headers.get('access-control-expose-headers'), /Content-Range/);
});
