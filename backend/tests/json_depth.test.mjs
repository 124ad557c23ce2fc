// Deeply nested JSON bodies are refused with a 400 on every route that reads
// JSON, before any document is built; the gateway stays up and answers.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { registerSchool, uniqueEmail, password, url, anonKey } from './helpers.mjs';

let school, userHeaders;
const json = { apikey: anonKey, 'Content-Type': 'application/json' };

before(async () => {
  school = await registerSchool('adancime');
  const { data: { session } } = await school.sb.auth.getSession();
  userHeaders = { ...json, Authorization: `Bearer ${session.access_token}` };
});

const arrays = (depth, inside = '1') => '['.repeat(depth) + inside + ']'.repeat(depth);
const objects = (depth, inside = '1') => '{"a":'.repeat(depth) + inside + '}'.repeat(depth);
// Brackets inside strings are text, not nesting.
const mixed = (depth) => '[{"t":"]]]}}}\\"[["},'.repeat(depth) + '0' + '}]'.repeat(depth).replace(/}]/g, ']') ;

async function send(method, path, headers, body) {
  const res = await fetch(`${url}${path}`, { method, headers, body });
  return { status: res.status, text: await res.text() };
}

test('every route that reads JSON refuses deep nesting with 400 and keeps serving', async () => {
  const cases = [
    ['RPC, public key, 100 000 arrays', 'POST', '/rest/v1/rpc/signup_school_and_admin', json, arrays(100000)],
    ['RPC, an argument of 20 000 objects', 'POST', '/rest/v1/rpc/signup_school_and_admin', json,
      `{"school_name":${objects(20000)}}`],
    ['insert of rows', 'POST', '/rest/v1/students', () => userHeaders, `[{"school_id":"x","first_name":${arrays(50000, '"a"')}}]`],
    ['update', 'PATCH', '/rest/v1/students?id=eq.00000000-0000-4000-8000-000000000000', () => userHeaders,
      `{"notes":${objects(3000)}}`],
    ['sign-up metadata', 'POST', '/auth/v1/signup', json,
      `{"email":"${uniqueEmail('adanc')}","password":"${password}","data":${objects(100000)}}`],
    ['user update', 'PUT', '/auth/v1/user', () => userHeaders, `{"data":${arrays(100000)}}`],
    ['password grant', 'POST', '/auth/v1/token?grant_type=password', json, arrays(100000)],
    ['function', 'POST', '/functions/v1/create-school-user', () => userHeaders, `{"school_id":${arrays(100000)}}`],
    ['storage removal', 'DELETE', '/storage/v1/object/school-assets', () => userHeaders, `{"prefixes":${arrays(100000)}}`],
    ['arrays and objects mixed, with brackets in strings', 'POST', '/rest/v1/rpc/signup_school_and_admin', json, mixed(3000)],
  ];
  for (const [name, method, path, headers, body] of cases) {
    const answer = await send(method, path, typeof headers === 'function' ? headers() : headers, body);
    assert.equal(answer.status, 400, `${name}: ${answer.status} ${answer.text.slice(0, 200)}`);
  }
  const health = await send('GET', '/health', {});
  assert.equal(health.status, 200);
  const { data, error } = await school.sb.from('students').select('id').limit(1);
  assert.ifError(error);
  assert.ok(Array.isArray(data));
});

test('the limit is a fixed depth: just inside it the body is read, just past it it is not', async () => {
  const deepMessage = /nested deeper/;
  const inside = await send('POST', '/rest/v1/rpc/gw_no_such_function', json, `{"a":${arrays(255)}}`);
  assert.doesNotMatch(inside.text, deepMessage);
  assert.equal(inside.status, 404);
  const past = await send('POST', '/rest/v1/rpc/gw_no_such_function', json, `{"a":${arrays(256)}}`);
  assert.equal(past.status, 400);
  assert.match(JSON.parse(past.text).message, deepMessage);
});
