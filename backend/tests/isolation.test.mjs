// Two schools on one backend: a user of one reads, counts, changes and embeds
// nothing of the other and cannot raise their own rights; hostile input in
// values, column names, order and or-groups changes nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { registerSchool, adminDb } from './helpers.mjs';

let a, b, db, studentA, studentB;

before(async () => {
  a = await registerSchool('iso-a');
  b = await registerSchool('iso-b');
  db = await adminDb();
  const add = async (school, first_name) => {
    const { data, error } = await school.sb.from('students')
      .insert({ school_id: school.schoolId, first_name, last_name: 'Test', cnp: null }).select('id').single();
    assert.ifError(error);
    return data.id;
  };
  studentA = await add(a, 'DinA');
  studentB = await add(b, 'DinB');
});
after(async () => { await db.end(); });

test('reads, counts and embeddings see only the own school', async () => {
  const sb = a.sb;
  const { data: students } = await sb.from('students').select('id, school_id');
  assert.deepEqual(students.map((s) => s.school_id), [a.schoolId]);
  const { count } = await sb.from('students').select('*', { count: 'exact', head: true });
  assert.equal(count, 1);
  assert.deepEqual((await sb.from('students').select('id').eq('id', studentB)).data, []);
  assert.deepEqual((await sb.from('schools').select('id')).data.map((s) => s.id), [a.schoolId]);
  const { data: embedded } = await sb.from('schools').select('id, students(id), users(email), roles(name)');
  assert.equal(embedded.length, 1);
  assert.deepEqual(embedded[0].students.map((s) => s.id), [studentA]);
  assert.ok(embedded[0].users.every((u) => u.email === a.email));
  const { data: fromOther } = await sb.from('users').select('email, school:schools(name)').eq('school_id', b.schoolId);
  assert.deepEqual(fromOther, []);
});

test('writes to the other school change nothing', async () => {
  const sb = a.sb;
  let res = await sb.from('students').update({ first_name: 'Furat' }).eq('id', studentB).select();
  assert.deepEqual(res.data, []);
  res = await sb.from('students').delete().eq('id', studentB).select();
  assert.ok(res.error || res.data.length === 0);
  res = await sb.from('students').insert({ school_id: b.schoolId, first_name: 'Intrus', last_name: 'X' });
  assert.equal(res.error.code, '42501');
  res = await sb.from('schools').update({ name: 'Furată' }).eq('id', b.schoolId).select();
  assert.deepEqual(res.data, []);
  const { rows } = await db.query('SELECT first_name, deleted_at FROM public.students WHERE id = $1', [studentB]);
  assert.deepEqual(rows, [{ first_name: 'DinB', deleted_at: null }]);
  const { rows: schools } = await db.query('SELECT name FROM public.schools WHERE id = $1', [b.schoolId]);
  assert.equal(schools[0].name, 'Școala iso-b');
});

test('nobody raises their own rights or moves to another school', async () => {
  const sb = a.sb;
  for (const change of [{ is_super_admin: true }, { school_id: b.schoolId }, { auth_id: b.authId }]) {
    await sb.from('users').update(change).eq('id', a.appUserId);
  }
  const { rows } = await db.query('SELECT school_id, auth_id, is_super_admin FROM public.users WHERE id = $1', [a.appUserId]);
  assert.deepEqual(rows, [{ school_id: a.schoolId, auth_id: a.authId, is_super_admin: false }]);
  // The access token's claims cannot be edited on the way in.
  const { data: { session } } = await sb.auth.getSession();
  const [head, payload, sig] = session.access_token.split('.');
  const claims = JSON.parse(Buffer.from(payload, 'base64url'));
  const forged = Buffer.from(JSON.stringify({ ...claims, role: 'service_role' })).toString('base64url');
  const res = await fetch(`${process.env.BACKEND_URL}/rest/v1/students?select=id`, {
    headers: { apikey: process.env.BACKEND_ANON_KEY, Authorization: `Bearer ${head}.${forged}.${sig}` } });
  assert.equal(res.status, 401);
});

test('audit records are only added, and only as the caller', async () => {
  const sb = a.sb;
  let res = await sb.from('audit_logs').insert({ school_id: a.schoolId, user_id: a.appUserId, table_name: 'students',
    record_id: studentA, action: 'update', old_values: null, new_values: { first_name: 'X' } });
  assert.ifError(res.error);
  res = await sb.from('audit_logs').insert({ school_id: a.schoolId, user_id: b.appUserId, table_name: 'students',
    record_id: studentA, action: 'update' });
  assert.ok(res.error);
  res = await sb.from('audit_logs').update({ action: 'delete' }).eq('school_id', a.schoolId).select();
  assert.ok(res.error || res.data.length === 0);
  res = await sb.from('audit_logs').delete().eq('school_id', a.schoolId).select();
  assert.ok(res.error || res.data.length === 0);
  const { rows } = await db.query("SELECT action FROM public.audit_logs WHERE school_id = $1", [a.schoolId]);
  assert.deepEqual(rows.map((r) => r.action), ['update']);
});

test('hostile input in values, names, order and or-groups changes nothing', async () => {
  const sb = a.sb;
  const hostileValues = ["x'; DROP TABLE public.students; --", 'x") OR 1=1 --', '*', '%', "') OR ('1'='1"];
  for (const value of hostileValues) {
    const { data, error } = await sb.from('students').select('id').eq('first_name', value);
    assert.ifError(error);
    assert.deepEqual(data, []);
    const res = await sb.from('students').select('id').ilike('last_name', value.replace(/[%*]/g, '_'));
    assert.ifError(res.error);
  }
  const refused = [
    sb.from('students').select('id, first_name; DROP TABLE public.students'),
    sb.from('students').select('id,"first_name"'),
    sb.from('students').select('id').order('first_name; DELETE FROM public.students'),
    sb.from('students').select('id').order('first_name.sideways'),
    sb.from('students').select('id').or('first_name.eq.x),school_id.not.is.null,(id.eq.y'),
    sb.from('students').select('id').or('first_name.foo.x'),
    sb.from('students').select('id').eq('school_id) OR (true', 'x'),
    sb.from('students; DROP TABLE public.students').select('id'),
    sb.from('students').select('id::text; select 1'),
  ];
  for (const query of refused) {
    const { error } = await query;
    assert.ok(error, 'refused');
    assert.ok(error.message, 'with a message');
    assert.ok(['PGRST100', 'PGRST205', '42703', 'PGRST200'].includes(error.code), `${error.code} ${error.message}`);
  }
  const { data: orData } = await sb.from('students').select('id').or(`first_name.eq."x,school_id.not.is.null"`);
  assert.deepEqual(orData, []);
  const { rows } = await db.query('SELECT count(*)::int AS n FROM public.students WHERE school_id IN ($1, $2)', [a.schoolId, b.schoolId]);
  assert.equal(rows[0].n, 2);
});
