// Managing a school's accounts through the real client: only the school's
// administrator creates users or changes roles, and the last administrator stays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { FunctionsHttpError } from '@supabase/supabase-js';
import { registerSchool, client, clientWithToken, adminDb, uniqueEmail } from './helpers.mjs';

let school, db, roles, secretary, secretaryRow;
const secretaryPassword = 'Secretara-2026';

before(async () => {
  school = await registerSchool('accounts');
  db = await adminDb();
  const { rows } = await db.query('SELECT id, name FROM public.roles WHERE school_id = $1', [school.schoolId]);
  roles = Object.fromEntries(rows.map((row) => [row.name, row.id]));
  const email = uniqueEmail('secretara');
  const { error } = await school.sb.functions.invoke('create-school-user', {
    body: { school_id: school.schoolId, email, password: secretaryPassword, first_name: 'Maria', last_name: 'Pop', role_id: roles.Secretary },
  });
  assert.ifError(error);
  secretary = client();
  assert.ifError((await secretary.auth.signInWithPassword({ email, password: secretaryPassword })).error);
  ({ rows: [secretaryRow] } = await db.query('SELECT id FROM public.users WHERE email = $1', [email]));
});
after(async () => { await db.end(); });

test('a secretary\'s token cannot create accounts nor change anybody\'s role', async () => {
  const { error } = await secretary.functions.invoke('create-school-user', {
    body: { school_id: school.schoolId, email: uniqueEmail('x'), password: 'Generata-2026', first_name: 'A', last_name: 'B', role_id: roles.Secretary },
  });
  assert.ok(error instanceof FunctionsHttpError);
  assert.equal(error.context.status, 403);
  assert.match((await error.context.json()).error, /Nu aveți dreptul/);

  for (const [id, role] of [[school.appUserId, roles.Secretary], [secretaryRow.id, roles.Admin]]) {
    const answer = await secretary.from('users').update({ role_id: role }).eq('id', id).select('*').single();
    assert.equal(answer.error?.code, 'P0001');
    assert.equal(answer.error.message, 'Doar administratorul școlii poate modifica conturile utilizatorilor.');
  }
  const { rows } = await db.query('SELECT role_id FROM public.users WHERE id = ANY($1) ORDER BY id = $2', [[school.appUserId, secretaryRow.id], school.appUserId]);
  assert.deepEqual(rows.map((row) => row.role_id), [roles.Secretary, roles.Admin]);
});

test('the last administrator cannot be demoted nor deactivate herself', async () => {
  const demote = await school.sb.from('users').update({ role_id: roles.Secretary }).eq('id', school.appUserId).select('*').single();
  assert.equal(demote.error?.message, 'Școala trebuie să aibă cel puțin un administrator activ.');
  const self = await school.sb.from('users').update({ deleted_at: new Date().toISOString() }).eq('id', school.appUserId).is('deleted_at', null);
  assert.equal(self.error?.message, 'Nu vă puteți dezactiva propriul cont.');
  const { rows } = await db.query('SELECT role_id, deleted_at FROM public.users WHERE id = $1', [school.appUserId]);
  assert.deepEqual(rows, [{ role_id: roles.Admin, deleted_at: null }]);
});

test('a deactivated user\'s open session reads nothing; reactivation gives the school back', async () => {
  const { data: { session } } = await secretary.auth.getSession();
  const held = clientWithToken(session.access_token);
  assert.ok((await held.from('users').select('id')).data.length > 0);
  assert.ifError((await school.sb.from('users').update({ deleted_at: new Date().toISOString() }).eq('id', secretaryRow.id).is('deleted_at', null)).error);
  const after = await held.from('users').select('id');
  assert.deepEqual(after.data ?? [], []);
  const again = await school.sb.from('users').update({ deleted_at: new Date().toISOString() }).eq('id', secretaryRow.id).is('deleted_at', null);
  assert.equal(again.error?.message, 'Înregistrarea nu a fost găsită sau nu mai poate fi modificată.');
  assert.ifError((await school.sb.from('users').update({ deleted_at: null }).eq('id', secretaryRow.id).not('deleted_at', 'is', null)).error);
  assert.ok((await held.from('users').select('id')).data.length > 0);
});
