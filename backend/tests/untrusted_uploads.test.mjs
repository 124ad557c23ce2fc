// What a client with only the public key can push into the backend: look-alike
// e-mail addresses, usage events and branding files, each bounded by the
// backend whatever the client sends.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import https from 'node:https';
import { registerSchool, client, adminDb, uniqueEmail, url, anonKey, password } from './helpers.mjs';

let school, db;
before(async () => {
  school = await registerSchool('uploads');
  db = await adminDb();
});
after(async () => { await db.end(); });

test('addresses with invisible characters are refused at sign-up and at user creation', async () => {
  const invisible = ['\u200b', '\u200e', '\u202e', '\u00a0', '\u2060', '\ufeff', '\u180e', '\u{e0041}', '\u0007'];
  for (const mark of invisible) {
    const email = uniqueEmail('dublura').replace('@', `${mark}@`);
    const { error } = await client().auth.signUp({ email, password });
    assert.match(error?.message ?? 'accepted', /^Adresa de e-mail conține caractere invizibile/, JSON.stringify(mark));
  }
  const { data: roles } = await school.sb.from('roles').select('id').eq('school_id', school.schoolId).limit(1);
  const { error } = await school.sb.functions.invoke('create-school-user', {
    body: { school_id: school.schoolId, email: `${school.email}\u200b`, password: 'Generata-2026', first_name: 'A', last_name: 'B', role_id: roles[0].id },
  });
  assert.match(await error.context.text(), /caractere invizibile/);
  // The database keeps the rule for any other way in.
  await assert.rejects(db.query("UPDATE auth.users SET email = email || E'\\u200b' WHERE id = $1", [school.authId]), /users_email_visible/);
});

test('the collector keeps only consented events, each small, and a flood is cut off', async () => {
  const hash = createHash('sha256').update(school.schoolId).digest('hex');
  // The collector counts events per client address. This test speaks from a loopback address of
  // its own, so that its flood does not use up the budget of the other suites sending events
  // from 127.0.0.1 at the same time.
  const send = (props, extra = {}) => new Promise((resolve, reject) => {
    const body = JSON.stringify({ app_key: 'A-eu-0123456789', app_version: '2.4.3', event: 'screen_viewed', props, ...extra });
    const req = https.request({
      host: '127.0.0.1', servername: 'localhost', port: new URL(url).port, path: '/analytics/v1/events',
      method: 'POST', localAddress: '127.0.0.2', timeout: 15000,
      headers: { 'content-type': 'application/json', apikey: anonKey, 'content-length': Buffer.byteLength(body) },
    }, (res) => { res.resume(); res.on('end', () => resolve({ status: res.statusCode })); });
    req.on('timeout', () => req.destroy(new Error('the collector did not answer')));
    req.on('error', reject);
    req.end(body);
  });
  const stored = async () => (await db.query('SELECT count(*)::int AS n FROM analytics.events WHERE school_id_hash = $1', [hash])).rows[0].n;

  // Consent off (every school starts so): refused, nothing kept.
  assert.equal((await send({ school_id_hash: hash, screen_name: '/dashboard' })).status, 403);
  assert.equal((await send({ screen_name: '/dashboard' })).status, 403);
  assert.ifError((await school.sb.rpc('update_analytics_consent', { p_school_id: school.schoolId, p_analytics_enabled: true, p_error_reporting_enabled: false })).error);
  assert.equal((await send({ school_id_hash: hash, screen_name: '/dashboard' })).status, 202);
  // An event bigger than a usage event is refused.
  assert.equal((await send({ school_id_hash: hash, screen_name: 'x'.repeat(5000) })).status, 413);

  // A flood from one client: past the per-minute limit every event is refused at once.
  const answers = [];
  for (let i = 0; i < 300; i++) answers.push((await send({ school_id_hash: hash, screen_name: `/p${i}` })).status);
  const accepted = answers.filter((s) => s === 202).length;
  assert.ok(accepted < 120, `${accepted} events of the flood accepted`);
  assert.equal(answers.filter((s) => s === 429).length, 300 - accepted);
  assert.equal(await stored(), accepted + 1);

  // Withdrawn consent holds for pages still sending.
  assert.ifError((await school.sb.rpc('update_analytics_consent', { p_school_id: school.schoolId, p_analytics_enabled: false, p_error_reporting_enabled: false })).error);
  const { rows: [{ kept }] } = await db.query(
    "SELECT analytics.collect_event('A-eu-0123456789', '2.4.3', 'screen_viewed', jsonb_build_object('school_id_hash', $1::text), 10) AS kept", [hash]);
  assert.equal(kept, 'no_consent');
});

test('a school over its daily quota and events older than two years are not kept', async () => {
  const other = await registerSchool('quota');
  const hash = createHash('sha256').update(other.schoolId).digest('hex');
  assert.ifError((await other.sb.rpc('update_analytics_consent', { p_school_id: other.schoolId, p_analytics_enabled: true, p_error_reporting_enabled: false })).error);
  await db.query(`INSERT INTO analytics.events (app_key, app_version, event_name, props, school_id_hash, received_at)
                  VALUES ('A-eu-0123456789', '2.4.3', 'old', '{}', $1, now() - interval '2 years 1 day')`, [hash]);
  const collect = async () => (await db.query(
    "SELECT analytics.collect_event('A-eu-0123456789', '2.4.3', 'screen_viewed', jsonb_build_object('school_id_hash', $1::text), 3) AS kept", [hash])).rows[0].kept;
  const outcomes = [];
  for (let i = 0; i < 4; i++) outcomes.push(await collect());
  assert.deepEqual(outcomes, ['stored', 'stored', 'stored', 'school_quota']);
  const { rows } = await db.query('SELECT event_name FROM analytics.events WHERE school_id_hash = $1', [hash]);
  assert.deepEqual(rows.map((r) => r.event_name), ['screen_viewed', 'screen_viewed', 'screen_viewed']);
});

test('branding storage keeps only the five PNG images of a school, and says nosniff', async () => {
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
  const badCrc = Buffer.from(png); badCrc[29] ^= 0xff;
  const svg = Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>');
  const html = Buffer.from('<!doctype html><script>alert(1)</script>');
  const bucket = school.sb.storage.from('school-assets');
  const cases = [
    ['the logo as a PNG', 'logo.png', png, null],
    ['a stamp as a PNG', 'stamp.png', png, null],
    ['an SVG with a script sent as PNG', 'logo.png', svg, /Doar fișiere PNG/],
    ['an HTML page sent as PNG', 'director_signature.png', html, /Doar fișiere PNG/],
    ['an HTML page under its own name', 'page.html', html, /imaginile școlii/],
    ['a PNG under another name', 'poza.png', png, /imaginile școlii/],
    ['a PNG whose header does not check out', 'manager_signature.png', badCrc, /Doar fișiere PNG/],
    ['only a PNG signature', 'secretary_signature.png', png.subarray(0, 8), /Doar fișiere PNG/],
  ];
  for (const [what, name, bytes, refusal] of cases) {
    const { error } = await bucket.upload(`${school.schoolId}/${name}`, bytes, { contentType: 'image/png', upsert: true });
    if (refusal) assert.match(error?.message ?? 'accepted', refusal, what);
    else assert.ifError(error, what);
  }
  const { rows } = await db.query("SELECT name FROM storage.objects WHERE name LIKE $1 ORDER BY name", [`${school.schoolId}/%`]);
  assert.deepEqual(rows.map((r) => r.name.split('/')[1]), ['logo.png', 'stamp.png']);
  const big = Buffer.concat([png, Buffer.alloc(2 * 1024 * 1024)]);
  const { error: tooBig } = await bucket.upload(`${school.schoolId}/logo.png`, big, { contentType: 'image/png', upsert: true });
  assert.ok(tooBig);

  for (const target of [bucket.getPublicUrl(`${school.schoolId}/logo.png`).data.publicUrl, bucket.getPublicUrl(`${school.schoolId}/none.png`).data.publicUrl]) {
    const res = await fetch(target);
    assert.equal(res.headers.get('x-content-type-options'), 'nosniff', target);
  }
});
