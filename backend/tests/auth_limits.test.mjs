// Limits of the authentication routes that no spelling of an e-mail gets
// around (the database folds `İ` to `i` and the Kelvin sign to `k` when it
// looks an account up, so the limits count by what the lookup reaches), and
// the size of user metadata, which every access token carries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import { client, uniqueEmail, latestMail, url, anonKey, outbox } from './helpers.mjs';

const tokenAttempts = Number(process.env.BACKEND_TOKEN_ATTEMPTS || 30);
const KELVIN = '\u212A';
const DOTTED_I = '\u0130';

// Other spellings the database lowers to the same address as `email` (which holds an i and a k).
function spellings(email) {
  return [
    email.toUpperCase(),
    email.replace('i', DOTTED_I),
    email.replace('k', KELVIN),
    email.replaceAll('i', DOTTED_I).replaceAll('k', KELVIN),
  ];
}

function mailsTo(email) {
  return fs.readdirSync(outbox).filter((f) => f.endsWith('.eml'))
    .filter((f) => fs.readFileSync(`${outbox}/${f}`, 'utf8').startsWith(`To: ${email}\r\n`)).length;
}

test('password guesses count against the account in whatever spelling they come', async () => {
  const email = uniqueEmail('kilo');
  const pass = 'Parola-Corecta-1';
  assert.ifError((await client().auth.signUp({ email, password: pass })).error);
  const forms = [email, ...spellings(email)];
  for (const form of forms) assert.ifError((await client().auth.signInWithPassword({ email: form, password: pass })).error, form);

  // The limit is 30 sign-ins per account and client in 5 minutes (a test backend may allow more);
  // spread the rest over every spelling.
  for (let i = forms.length; i < tokenAttempts; i++) {
    const { error } = await client().auth.signInWithPassword({ email: forms[i % forms.length], password: `Gresita-${i}` });
    assert.equal(error.code, 'invalid_credentials', `attempt ${i}`);
  }
  for (const form of forms) {
    const { error } = await client().auth.signInWithPassword({ email: form, password: pass });
    assert.equal(error?.status, 429, `${form} is limited like the others`);
    assert.match(error.message, /rate limit/);
  }
});

test('one recovery e-mail per account and per unknown address, whatever the spelling', async () => {
  const email = uniqueEmail('kilo-reset');
  assert.ifError((await client().auth.signUp({ email, password: 'Parola-Corecta-1' })).error);
  assert.ifError((await client().auth.resetPasswordForEmail(email)).error);
  for (const form of spellings(email)) {
    const { error } = await client().auth.resetPasswordForEmail(form);
    assert.equal(error?.status, 429, form);
    assert.match(error.message, /request this after \d+ seconds/);
  }
  assert.equal(mailsTo(email), 1, 'one message reached the account');
  assert.ok(latestMail(email));

  // An address with no account is limited the same way, so the answers tell nothing apart.
  const ghost = uniqueEmail('kilo-ghost');
  assert.ifError((await client().auth.resetPasswordForEmail(ghost)).error);
  for (const form of spellings(ghost)) assert.equal((await client().auth.resetPasswordForEmail(form)).error?.status, 429, form);
});

// An e-mail of the longest length accepted (255 bytes).
function longestEmail() {
  const domain = '@test.sarvelin.ro';
  const tag = `-${randomUUID().slice(0, 8)}`;
  return `m${'x'.repeat(255 - domain.length - tag.length - 1)}${tag}${domain}`;
}

test('user metadata over 4 KiB is refused at sign-up; at the limit every token works', async () => {
  const tooLarge = [
    { note: 'z'.repeat(5000) },
    { note: 'ă'.repeat(2100) },                      // 4,200 bytes in fewer characters
    { list: Array.from({ length: 1000 }, () => 'abcd') },
    { nested: { deeper: [{ a: 'q'.repeat(2100) }, { b: 'q'.repeat(2100) }] } },
  ];
  for (const data of tooLarge) {
    const email = uniqueEmail('meta-big');
    const { error } = await client().auth.signUp({ email, password: 'Parola-Corecta-1', options: { data } });
    assert.equal(error?.status, 422, JSON.stringify(data).slice(0, 40));
    const signIn = await client().auth.signInWithPassword({ email, password: 'Parola-Corecta-1' });
    assert.equal(signIn.error.code, 'invalid_credentials', 'no account was left behind');
  }

  const email = longestEmail();
  assert.equal(email.length, 255);
  const data = { note: 'z'.repeat(4096 - JSON.stringify({ note: '' }).length) };
  assert.equal(JSON.stringify(data).length, 4096);
  const sb = client();
  const { data: signed, error } = await sb.auth.signUp({ email, password: 'Parola-Corecta-1', options: { data } });
  assert.ifError(error);
  const tokens = [signed.session.access_token];
  const refreshed = await sb.auth.refreshSession();
  assert.ifError(refreshed.error);
  tokens.push(refreshed.data.session.access_token);
  for (const token of tokens) {
    const res = await fetch(`${url}/rest/v1/schools?select=id`, { headers: { apikey: anonKey, Authorization: `Bearer ${token}` } });
    assert.equal(res.status, 200, `a token of ${token.length} characters is accepted`);
  }
});

test('a metadata update that would grow past 4 KiB is refused and changes nothing', async () => {
  const sb = client();
  const email = uniqueEmail('meta-update');
  assert.ifError((await sb.auth.signUp({ email, password: 'Parola-Corecta-1', options: { data: { a: 'a'.repeat(3000) } } })).error);

  // Each part is small; together they are too large.
  let { error } = await sb.auth.updateUser({ data: { b: 'b'.repeat(2000) } });
  assert.equal(error?.status, 422);
  ({ error } = await sb.auth.updateUser({ data: { c: 'ș'.repeat(1000) } }));
  assert.equal(error?.status, 422, 'counted in bytes');
  const { data: read } = await sb.auth.getUser();
  assert.deepEqual(Object.keys(read.user.user_metadata), ['a']);

  // Replacing the large key keeps within the limit.
  const replaced = await sb.auth.updateUser({ data: { a: null, b: 'b'.repeat(2000) } });
  assert.ifError(replaced.error);
  assert.deepEqual(Object.keys(replaced.data.user.user_metadata), ['b']);
  ({ error } = await sb.auth.updateUser({ data: { huge: 'h'.repeat(9000) } }));
  assert.equal(error?.status, 422);
});
