// Clients that trickle their request (a header line, or a few body bytes,
// every couple of seconds) neither shut out other clients nor keep their
// connections: the gateway ends them once a request's head or body takes too
// long, while a normal request on the side answers at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { client } from './helpers.mjs';
import { connect } from './raw_http.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function trickle(first, next, everyMs) {
  const socket = await connect();
  const state = { socket, closed: false, answered: false };
  socket.on('data', () => { state.answered = true; });
  socket.on('close', () => { state.closed = true; });
  socket.on('error', () => { state.closed = true; });
  socket.write(first);
  let n = 0;
  state.timer = setInterval(() => { if (!state.closed) socket.write(next(n++)); }, everyMs);
  return state;
}

test('a hundred slow clients do not starve a normal one and lose their connections', async () => {
  const slow = [];
  try {
    for (let i = 0; i < 100; i++)
      slow.push(await trickle('GET /rest/v1/students HTTP/1.1\r\nHost: localhost\r\n', (n) => `X-Line-${n}: ${n}\r\n`, 2000));
    for (let i = 0; i < 4; i++)
      slow.push(await trickle('POST /rest/v1/rpc/gw_none HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n'
        + 'Content-Length: 100000\r\n\r\n[', () => '1,', 2000));
    await sleep(1500);

    const started = Date.now();
    const health = await fetch(`${process.env.BACKEND_URL}/health`, { signal: AbortSignal.timeout(15000) });
    assert.equal(health.status, 200);
    const { error } = await client().auth.signInWithPassword({ email: 'nobody@test.sarvelin.ro', password: 'x-wrong-x' });
    assert.equal(error?.status, 400);
    const waited = Date.now() - started;
    assert.ok(waited < 3000, `a normal client waited ${waited} ms behind slow ones`);

    // Each slow client would go on for minutes; the gateway cuts them well before.
    const deadline = Date.now() + 45000;
    while (Date.now() < deadline && slow.some((s) => !s.closed)) await sleep(500);
    assert.equal(slow.filter((s) => !s.closed).length, 0, 'slow connections still open after 45 s');
    assert.equal(slow.filter((s) => s.answered).length, 0, 'a slow, unfinished request was answered');
  } finally {
    for (const s of slow) {
      clearInterval(s.timer);
      s.socket.destroy();
    }
  }
});
