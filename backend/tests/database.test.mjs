// The gateway and its database: it reaches the cluster over the cluster's
// socket, one caller's slow statements end in time and cannot take the
// connections other schools need, and while the database is away it answers
// 503 without naming where the database lives, retrying with pauses, and
// serves again as soon as the database is back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { registerSchool, adminDb, waitForFunction, serviceKey, anonKey } from './helpers.mjs';

const dataDir = path.dirname(path.dirname(process.env.BACKEND_CA));
const repoDir = path.resolve(dataDir, '..', '..');
const gatewayBin = path.join(process.env.SARVELIN_BUILD_DIR ?? path.join(repoDir, 'build'), 'backend', 'gateway', 'sarvelin-gateway');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let db;

before(async () => {
  db = await adminDb();
});

after(async () => {
  await db.query('DROP FUNCTION IF EXISTS public.gw_test_sleep(double precision)');
  await db.end();
});

test('the gateway reaches the database over its socket, not over TCP', async () => {
  const config = JSON.parse(fs.readFileSync(path.join(dataDir, 'gateway.json'), 'utf8'));
  assert.ok(path.isAbsolute(config.db.host), `db.host is ${config.db.host}`);
  assert.ok(fs.statSync(path.join(config.db.host, `.s.PGSQL.${config.db.port}`)).isSocket());
  const { rows } = await db.query(`SELECT count(*)::int AS all, count(*) FILTER (WHERE client_addr IS NOT NULL)::int AS tcp
    FROM pg_stat_activity WHERE application_name = 'sarvelin-gateway'`);
  assert.ok(rows[0].all > 0);
  assert.equal(rows[0].tcp, 0);
});

test('one school\'s slow statements end in time and leave connections for another school', async () => {
  await db.query(`CREATE OR REPLACE FUNCTION public.gw_test_sleep(seconds double precision) RETURNS integer
    LANGUAGE sql VOLATILE AS $$ SELECT 1 FROM pg_sleep(seconds) $$;
    GRANT EXECUTE ON FUNCTION public.gw_test_sleep(double precision) TO authenticated`);
  const slowSchool = await registerSchool('lenta');
  const otherSchool = await registerSchool('alta');
  await waitForFunction(slowSchool.sb, 'gw_test_sleep', { seconds: 0 });

  const started = Date.now();
  const slow = Array.from({ length: 16 }, () => slowSchool.sb.rpc('gw_test_sleep', { seconds: 30 })
    .then((answer) => ({ ...answer, ms: Date.now() - started })));
  await sleep(700);
  for (let i = 0; i < 5; i++) {
    const before = Date.now();
    const { data, error } = await otherSchool.sb.from('students').select('id').limit(5);
    assert.ifError(error);
    assert.ok(Array.isArray(data));
    assert.ok(Date.now() - before < 3000, `another school's read waited ${Date.now() - before} ms`);
  }
  const answers = await Promise.all(slow);
  for (const answer of answers) {
    assert.ok(answer.error, 'a 30 s statement ran to its end');
    assert.ok(['57014', '08000'].includes(answer.error.code), JSON.stringify(answer.error));
  }
  assert.ok(answers.some((a) => a.error.code === '57014'), 'no statement was cut by the timeout');
  assert.ok(Math.max(...answers.map((a) => a.ms)) < 25000);
});

// A stand-in for the cluster's socket in a folder of the test's own: while
// "up" it forwards each connection to the real cluster, while "down" it
// counts connection attempts and drops them at once.
function socketStandIn(dir, dbPort) {
  const state = { down: false, attempts: 0, open: new Set() };
  state.server = net.createServer((conn) => {
    state.attempts++;
    if (state.down) return conn.destroy();
    const upstream = net.connect(dbPort, '127.0.0.1');
    for (const s of [conn, upstream]) {
      state.open.add(s);
      s.on('close', () => state.open.delete(s));
      s.on('error', () => {});
    }
    conn.pipe(upstream).pipe(conn);
    conn.on('close', () => upstream.destroy());
    upstream.on('close', () => conn.destroy());
  });
  state.listen = () => new Promise((r) => state.server.listen(path.join(dir, `.s.PGSQL.${dbPort}`), r));
  state.goDown = () => {
    state.down = true;
    for (const s of state.open) s.destroy();
  };
  return state;
}

async function freePort() {
  const probe = net.createServer();
  await new Promise((r) => probe.listen(0, '127.0.0.1', r));
  const { port } = probe.address();
  await new Promise((r) => probe.close(r));
  return port;
}

test('while the database is away: quick 503s that do not say where it lives, few attempts, then service again', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gw-db-'));
  const config = JSON.parse(fs.readFileSync(path.join(dataDir, 'gateway.json'), 'utf8'));
  const dbPort = config.db.port;
  const standIn = socketStandIn(dir, dbPort);
  await standIn.listen();
  const port = await freePort();
  fs.writeFileSync(path.join(dir, 'gateway.json'), JSON.stringify({ ...config, port, public_url: `https://localhost:${port}`,
    db: { ...config.db, host: dir } }));
  const gateway = spawn(gatewayBin, ['serve', path.join(dir, 'gateway.json')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  gateway.stderr.on('data', (d) => { log += d; });
  const base = `https://localhost:${port}`;
  const headers = { apikey: anonKey, Authorization: `Bearer ${serviceKey()}` };
  const read = () => fetch(`${base}/rest/v1/roles?select=id&limit=1`, { headers, signal: AbortSignal.timeout(15000) })
    .then(async (res) => ({ status: res.status, text: await res.text() }));
  try {
    for (let i = 0; i < 100; i++) {
      const ok = await fetch(`${base}/health`).then((r) => r.ok, () => false);
      if (ok) break;
      await sleep(100);
    }
    await sleep(300);  // the schema cache
    assert.equal((await read()).status, 200, log);

    standIn.goDown();
    const attemptsBefore = standIn.attempts;
    const started = Date.now();
    const answers = [];
    for (let wave = 0; wave < 5; wave++) {
      answers.push(...await Promise.all(Array.from({ length: 10 }, read)));
      await sleep(400);
    }
    const attempts = standIn.attempts - attemptsBefore;
    for (const answer of answers) {
      assert.equal(answer.status, 503, answer.text);
      for (const secret of [dir, '.s.PGSQL', String(dbPort), '127.0.0.1', 'socket', 'localhost'])
        assert.ok(!answer.text.includes(secret), `the answer names ${secret}: ${answer.text}`);
    }
    assert.ok(Date.now() - started < 10000);
    assert.ok(attempts >= 1, 'the gateway never tried the socket');
    assert.ok(attempts <= 15, `${attempts} connection attempts for 50 requests in about 3 s`);

    standIn.down = false;
    const back = Date.now();
    let status = 0;
    while (Date.now() - back < 15000 && status !== 200) {
      status = (await read()).status;
      if (status !== 200) await sleep(250);
    }
    assert.equal(status, 200, 'no service after the database came back');
  } finally {
    gateway.kill('SIGTERM');
    await new Promise((r) => gateway.once('exit', r));
    standIn.server.close();
    for (const s of standIn.open) s.destroy();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
