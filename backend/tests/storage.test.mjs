// Branding images in the bucket school-assets: upload replacing the object,
// public read, and who may write under a school's folder.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { registerSchool, client, url, anonKey } from './helpers.mjs';

// The smallest valid PNG (1x1), and a variant of it.
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
const png2 = Buffer.concat([png, Buffer.from('extra')]);
let a, b;

before(async () => {
  a = await registerSchool('storage-a');
  b = await registerSchool('storage-b');
});

test('upload replaces the object and the public URL serves it', async () => {
  const bucket = a.sb.storage.from('school-assets');
  const name = `${a.schoolId}/logo.png`;
  let { data, error } = await bucket.upload(name, new Blob([png], { type: 'image/png' }), { contentType: 'image/png', upsert: true });
  assert.ifError(error);
  assert.equal(data.path, name);
  const { data: { publicUrl } } = bucket.getPublicUrl(name);
  let res = await fetch(publicUrl);
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'image/png');
  assert.deepEqual(Buffer.from(await res.arrayBuffer()), png);

  // A raw body (as the native side or a plain fetch sends it) works too.
  ({ error } = await bucket.upload(name, png2, { contentType: 'image/png', upsert: true }));
  assert.ifError(error);
  res = await fetch(publicUrl);
  assert.deepEqual(Buffer.from(await res.arrayBuffer()), png2);

  // Without upsert an existing object is not overwritten.
  ({ error } = await bucket.upload(name, png, { contentType: 'image/png' }));
  assert.ok(error);

  res = await fetch(bucket.getPublicUrl(`${a.schoolId}/missing.png`).data.publicUrl);
  assert.equal(res.status, 404);
});

test('only a member allowed to change the school profile writes under its folder', async () => {
  const blob = () => new Blob([png], { type: 'image/png' });
  let { error } = await b.sb.storage.from('school-assets').upload(`${a.schoolId}/logo.png`, blob(), { upsert: true });
  assert.equal(error.statusCode ?? String(error.status), '403');
  ({ error } = await client().storage.from('school-assets').upload(`${a.schoolId}/stamp.png`, blob(), { upsert: true }));
  assert.ok(error);
  ({ error } = await a.sb.storage.from('school-assets').upload('not-a-school/logo.png', blob(), { upsert: true }));
  assert.ok(error);
  const res = await fetch(a.sb.storage.from('school-assets').getPublicUrl(`${a.schoolId}/stamp.png`).data.publicUrl);
  assert.equal(res.status, 404);
});

test('names that climb out of the folder and files that are not PNG are refused', async () => {
  const bucket = a.sb.storage.from('school-assets');
  const { error: climbed } = await bucket.upload(`${a.schoolId}/../${b.schoolId}/logo.png`, new Blob([png], { type: 'image/png' }), { upsert: true });
  assert.ok(climbed);
  // Encoded so that no client tidies the name up before the gateway sees it.
  const { data: { session } } = await a.sb.auth.getSession();
  for (const name of [`${a.schoolId}%2F..%2F${b.schoolId}%2Flogo.png`, `${a.schoolId}%2F.%2Flogo.png`, `${a.schoolId}%2F%2Flogo.png`]) {
    const res = await fetch(`${url}/storage/v1/object/school-assets/${name}`, {
      method: 'POST', body: png,
      headers: { apikey: anonKey, Authorization: `Bearer ${session.access_token}`, 'Content-Type': 'image/png', 'x-upsert': 'true' } });
    assert.equal(res.status, 400, name);
  }
  const { error } = await bucket.upload(`${a.schoolId}/logo.png`, new Blob(['<svg/>'], { type: 'image/svg+xml' }), { upsert: true });
  assert.match(error.message, /not supported/);
});
