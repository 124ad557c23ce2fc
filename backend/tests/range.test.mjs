// Item ranges of the REST grammar on reads ("Range: 1-2" with "Range-Unit:
// items", or "Range: items=1-2") select rows like offset and limit do; byte
// ranges never cut a JSON answer or add a second Content-Range.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { registerSchool, adminDb, waitForFunction, url, anonKey } from './helpers.mjs';

let school, headers, db;
const names = ['Ana', 'Bogdan', 'Cristina', 'Dan', 'Elena'];

before(async () => {
  school = await registerSchool('range');
  const { error } = await school.sb.from('students')
    .insert(names.map((first_name) => ({ school_id: school.schoolId, first_name, last_name: 'Interval' })));
  assert.ifError(error);
  const { data: { session } } = await school.sb.auth.getSession();
  headers = { apikey: anonKey, Authorization: `Bearer ${session.access_token}` };
  db = await adminDb();
  await db.query(`CREATE OR REPLACE FUNCTION public.gw_test_letters() RETURNS SETOF text
    LANGUAGE sql STABLE AS $$ SELECT unnest(ARRAY['a','b','c','d','e']) $$;
    GRANT EXECUTE ON FUNCTION public.gw_test_letters() TO authenticated`);
  await waitForFunction(school.sb, 'gw_test_letters');
});

after(async () => {
  await db.query('DROP FUNCTION IF EXISTS public.gw_test_letters()');
  await db.end();
});

async function read(path, extra, method = 'GET') {
  const res = await fetch(`${url}${path}`, { method, headers: { ...headers, ...extra } });
  const text = await res.text();
  return { status: res.status, text, range: res.headers.get('content-range') };
}

const students = '/rest/v1/students?select=first_name&last_name=eq.Interval&order=first_name';

test('item ranges select the rows they name, in either spelling', async () => {
  const cases = [
    [{ Range: '1-2', 'Range-Unit': 'items' }, ['Bogdan', 'Cristina'], '1-2/*'],
    [{ Range: '0-0' }, ['Ana'], '0-0/*'],
    [{ Range: 'items=3-4' }, ['Dan', 'Elena'], '3-4/*'],
    [{ Range: 'items=2-' }, ['Cristina', 'Dan', 'Elena'], '2-4/*'],
    [{ Range: '0-1', Prefer: 'count=exact' }, ['Ana', 'Bogdan'], '0-1/5'],
  ];
  for (const [extra, expected, range] of cases) {
    const answer = await read(students, extra);
    assert.equal(answer.status, 200, `${JSON.stringify(extra)}: ${answer.text}`);
    assert.deepEqual(JSON.parse(answer.text).map((r) => r.first_name), expected, JSON.stringify(extra));
    assert.equal(answer.range, range, JSON.stringify(extra));
  }
  const head = await read(students, { Range: 'items=1-3', Prefer: 'count=exact' }, 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.range, '1-3/5');
  const rpc = await read('/rest/v1/rpc/gw_test_letters', { Range: '1-2', 'Range-Unit': 'items' });
  assert.equal(rpc.status, 200, rpc.text);
  assert.deepEqual(JSON.parse(rpc.text), ['b', 'c']);
});

test('byte ranges and other units leave a JSON answer whole', async () => {
  for (const extra of [{ Range: 'bytes=0-0' }, { Range: 'bytes=0-1,4-6' }, { Range: 'bytes=9-1' },
    { Range: '0-1', 'Range-Unit': 'bytes' }, { Range: 'rows=0-1' }]) {
    const answer = await read(students, extra);
    assert.equal(answer.status, 200, `${JSON.stringify(extra)}: ${answer.text}`);
    assert.deepEqual(JSON.parse(answer.text).map((r) => r.first_name), names, JSON.stringify(extra));
    assert.equal(answer.range, '0-4/*', JSON.stringify(extra));
  }
  const error = await read('/rest/v1/no_such_table?select=id', { Range: 'bytes=0-0' });
  assert.equal(error.status, 404);
  assert.equal(JSON.parse(error.text).code, 'PGRST205');
});
