// One connection carries whole requests: whatever the gateway answers without
// reading a request to its end (a Range it refuses, a body on a GET, a head it
// cannot parse) ends the connection, so bytes that were not a request are
// never read as one. Well-formed requests keep the connection alive.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anonKey } from './helpers.mjs';
import { connect, exchange, httpRequest, request, statusLines } from './raw_http.mjs';

const json = { apikey: anonKey, 'Content-Type': 'application/json' };
// Smuggled inside a body: if it were read as a request, its answer would show.
const inner = httpRequest('GET', '/health');
const innerAnswer = '{"status":"ok"}';

function assertOneAnswerThenClosed(name, result) {
  assert.equal(result.statuses.length, 1, `${name}: ${JSON.stringify(result.statuses)}`);
  assert.ok(!result.text.includes(innerAnswer), `${name}: the smuggled request was answered`);
  assert.equal(result.closed, true, `${name}: the connection stayed open`);
}

test('a body that is not read is never taken for the next request', async () => {
  const cases = [
    ['RPC by POST with an item range', httpRequest('POST', '/rest/v1/rpc/signup_school_and_admin', { ...json, Range: 'items=0-9' }, inner)],
    ['PATCH with a bare item range', httpRequest('PATCH', '/rest/v1/students?id=eq.00000000-0000-4000-8000-000000000000',
      { ...json, Range: '0-4', 'Range-Unit': 'items' }, inner)],
    ['DELETE with a byte range the HTTP layer refuses', httpRequest('DELETE', '/rest/v1/students?id=eq.00000000-0000-4000-8000-000000000000',
      { ...json, Range: 'bytes=9-1' }, inner)],
    ['GET with a body', httpRequest('GET', '/rest/v1/students?select=id', json, inner)],
    ['HEAD with a body', httpRequest('HEAD', '/rest/v1/students?select=id', json, inner)],
    ['GET of a stored object with a body', httpRequest('GET', '/storage/v1/object/public/none/x.png', {}, inner)],
    ['an unknown method with a body', httpRequest('BREW', '/rest/v1/students', json, inner)],
    ['two different lengths', httpRequest('POST', '/rest/v1/rpc/signup_school_and_admin',
      { ...json, 'Content-Length': `${inner.length}\r\nContent-Length: 2` }, inner)],
    ['a length with a sign', httpRequest('POST', '/rest/v1/rpc/signup_school_and_admin', { ...json, 'Content-Length': '+2' }, inner)],
    ['chunked and a length together', httpRequest('POST', '/auth/v1/signup',
      { ...json, 'Transfer-Encoding': 'chunked', 'Content-Length': '3' }, `0\r\n\r\n${inner}`)],
    ['a transfer coding other than chunked', httpRequest('POST', '/functions/v1/create-school-user',
      { ...json, 'Transfer-Encoding': 'gzip, chunked' }, `0\r\n\r\n${inner}`)],
  ];
  for (const [name, bytes] of cases) assertOneAnswerThenClosed(name, await exchange(bytes));
});

test('after a head it cannot read, the gateway answers once and closes', async () => {
  const cases = [
    ['a header line over 8 KiB', `GET /health HTTP/1.1\r\nHost: localhost\r\nX-Filler: ${'a'.repeat(9000)}\r\n\r\n${inner}`],
    ['a header line over 8 KiB on a REST read',
      `GET /rest/v1/students HTTP/1.1\r\nHost: localhost\r\napikey: ${anonKey}\r\nPrefer: ${'x'.repeat(8300)}\r\n${inner}`],
    ['a request line over 8 KiB', `GET /rest/v1/students?select=${'id,'.repeat(3000)}id HTTP/1.1\r\nHost: localhost\r\n\r\n${inner}`],
    ['a request line that is not one', `NOT A REQUEST\r\nHost: localhost\r\n\r\n${inner}`],
  ];
  for (const [name, bytes] of cases) {
    const result = await exchange(bytes);
    assertOneAnswerThenClosed(name, result);
    assert.match(result.statuses[0], /HTTP\/1\.1 4\d\d/, name);
  }
});

test('whole requests keep the connection for the next one', async () => {
  const socket = await connect();
  try {
    const answers = [
      await request(socket, httpRequest('GET', '/rest/v1/students?select=id', { ...json, Range: '0-4', 'Range-Unit': 'items' })),
      await request(socket, httpRequest('POST', '/rest/v1/rpc/no_such_function', json, '{"a":[1,2,{"b":null}]}')),
      await request(socket, httpRequest('GET', '/rest/v1/students?select=id', { ...json, Range: 'items=0-0' })),
      await request(socket, httpRequest('GET', '/health')),
    ];
    for (const answer of answers) {
      assert.equal(statusLines(answer).length, 1);
      assert.doesNotMatch(answer, /\r\nConnection: close\r\n/i);
    }
    assert.match(answers[3], /HTTP\/1\.1 200/);
  } finally {
    socket.destroy();
  }
});

test('requests sent back to back in one write are each answered, in order', async () => {
  const reads = [
    httpRequest('GET', '/health'),
    httpRequest('GET', '/rest/v1/students?select=id', { ...json, Range: 'items=0-0' }),
    httpRequest('POST', '/rest/v1/rpc/no_such_function', json, '{"a":1}'),
    httpRequest('GET', '/health'),
  ];
  const started = Date.now();
  const result = await exchange(reads.join(''), { waitMs: 1500 });
  assert.equal(result.closed, false);
  // Each answer follows the previous body on the same line.
  assert.deepEqual([...result.text.matchAll(/HTTP\/1\.1 (\d{3}) /g)].map((m) => m[1]), ['200', '401', '404', '200']);
  assert.ok(Date.now() - started < 2500);
});
