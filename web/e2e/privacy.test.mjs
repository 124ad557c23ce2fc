// End to end: the privacy policy, the privacy tab and usage analytics with consent, in Chromium
// against the local backend and its analytics collector.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { backendUrl, baseUrl, newClient, registerSchool, runSql } from './backend.mjs';
import { openPage, signIn } from './session.mjs';

const policyHeadings = [
  '1. Introducere',
  '2. Date pe care le colectăm',
  '2.1 Date de identificare și autentificare',
  '2.2 Date de utilizare și analiză (opțional)',
  '2.3 Rapoarte de eroare (opțional)',
  '3. Cum folosim datele',
  '3.1 Date de autentificare',
  '3.2 Date de analiză',
  '3.3 Rapoarte de eroare',
  '4. Unde stocăm datele',
  '5. Cât timp păstrăm datele',
  '6. Drepturile dumneavoastră (GDPR)',
  '6.1 Dreptul de acces',
  '6.2 Dreptul la rectificare',
  '6.3 Dreptul la ștergere',
  '6.4 Dreptul la portabilitate',
  '6.5 Dreptul de a retrage consimțământul',
  '6.6 Dreptul la opoziție',
  '6.7 Dreptul de a depune o plângere',
  '7. Gestionarea consimțământului',
  '8. Securitatea datelor',
  '9. Servicii terțe',
  '9.1 Serverul Sarvelin (Backend și Autentificare)',
  '9.2 Colectorul de statistici Sarvelin (Analiză - opțional)',
  '9.3 Serviciul de rapoarte de eroare Sarvelin (Raportare erori - opțional)',
  '10. Protecția minorilor',
  '11. Modificări ale politicii',
  '12. Contact',
  'Informații ANSPDCP'
];

const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest('hex');

async function signOut(page) {
  await page.getByRole('button', { name: /Deconectare/ }).first().click();
  await page.waitForURL(`${baseUrl}/login`);
}

function sqlRows(sql) {
  const out = runSql(`\\pset tuples_only on\n\\pset format unaligned\n${sql}`).trim();
  return out === '' ? [] : out.split('\n');
}

/** The events the collector received for a school, oldest first. */
function eventsOf(schoolId) {
  return sqlRows(
    `SELECT json_build_object('name', event_name, 'props', props, 'app_key', app_key)::text FROM analytics.events
      WHERE props->>'school_id_hash' = '${sha256(schoolId)}' ORDER BY id`
  ).map((line) => JSON.parse(line));
}

async function waitForEvents(schoolId, done, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const events = eventsOf(schoolId);
    if (done(events) || Date.now() > deadline) return events;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/**
 * The calls a page makes to the backend, in the order it makes them: each event handed to the
 * collector ({ event, props }) and each other call ({ path }). A call is listed when the page
 * sends it, so what stands before a call had been sent before it.
 */
function watchBackendCalls(page) {
  const calls = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(`${backendUrl}/`)) return;
    const path = new URL(url).pathname;
    if (path !== '/analytics/v1/events') return calls.push({ path });
    const body = JSON.parse(request.postData() ?? '{}');
    calls.push({ event: body.event, props: body.props ?? {} });
  });
  return calls;
}

function storedHash(schoolId) {
  return sqlRows(`SELECT coalesce(user_id_hash, '') FROM public.school_analytics_consent WHERE school_id = '${schoolId}'`)[0];
}

async function visit(page, path, heading = null) {
  await page.goto(`${baseUrl}${path}`);
  if (heading) await page.getByRole('heading', { name: heading, exact: true }).first().waitFor();
  else await page.locator('h1').first().waitFor();
}

async function setStatistics(page, on) {
  await visit(page, '/dashboard/settings/privacy', 'Confidențialitate și Date');
  const toggle = page.getByRole('switch', { name: 'Partajează statistici de utilizare' });
  await toggle.waitFor();
  if ((await toggle.isChecked()) !== on) await toggle.setChecked(on, { force: true });
  await page.getByRole('button', { name: 'Salvează setările' }).click();
  await page.getByText('Setările de confidențialitate au fost salvate cu succes!').waitFor();
}

describe('privacy and usage analytics against the local backend', () => {
  let school;
  let other;
  before(async () => {
    [school, other] = await Promise.all([
      registerSchool(`Școala Analiză ${Date.now().toString(36)}`),
      registerSchool(`Școala Vecină ${Date.now().toString(36)}`)
    ]);
  });

  it('shows the privacy policy signed out, its headings in order', async () => {
    const { page, close, errors } = await openPage();
    try {
      await page.goto(`${baseUrl}/privacy-policy`);
      await page.getByRole('heading', { level: 1, name: 'Politică de Confidențialitate' }).waitFor();
      assert.equal(page.url(), `${baseUrl}/privacy-policy`);
      await page.getByText('Ultima actualizare: 28 decembrie 2024').waitFor();
      const headings = await page.locator('h2, h3').allInnerTexts();
      assert.deepEqual(headings.map((text) => text.trim()), policyHeadings);
      await page.getByText('Vom răspunde la solicitarea dumneavoastră în maxim 30 de zile, conform GDPR.').waitFor();
      await page.getByRole('button', { name: '↑ Înapoi sus' }).waitFor();
      // The column stands in the middle of the window, at a laptop's width and at the smallest served.
      for (const width of [1366, 1024]) {
        await page.setViewportSize({ width, height: 700 });
        const box = await page.locator('article').boundingBox();
        assert.ok(Math.abs(box.x + box.width / 2 - width / 2) <= 8, `centred at ${width}: ${JSON.stringify(box)}`);
      }
      // It promises nothing the system does not do.
      const text = await page.locator('article').innerText();
      for (const absent of [/doi pași/i, /copie de siguranță/i, /ISO 27001/]) assert.doesNotMatch(text, absent);
      await page.getByRole('button', { name: '← Înapoi' }).click();
      // Signed out, the dashboard's guard sends the visitor on to the sign-in page.
      await page.waitForURL(`${baseUrl}/login`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('sends nothing for a school without consent, then follows the consent an administrator gives', async () => {
    const { page, close, errors } = await openPage();
    try {
      const calls = watchBackendCalls(page);
      await signIn(page, school.email, school.password);
      await visit(page, '/dashboard/students');
      await visit(page, '/dashboard/payments');
      await visit(page, '/dashboard/settings');

      // The administrator turns statistics on: the school gets its anonymous id once. Whatever
      // the screens before would have reported had left long before the consent was stored.
      await setStatistics(page, true);
      const consentStored = calls.findIndex((call) => call.path === '/rest/v1/rpc/update_analytics_consent');
      assert.ok(consentStored > 0, 'the consent was stored');
      assert.deepEqual(calls.slice(0, consentStored).filter((call) => call.event), [], 'no event leaves without consent');
      await page.getByText(/^Ultima actualizare consimțământ:/).waitFor();
      assert.doesNotMatch(await page.getByText(/^Ultima actualizare consimțământ:/).innerText(), /Niciodată/);
      const firstHash = storedHash(school.schoolId);
      assert.match(firstHash, /^[0-9a-f]{64}$/);
      await setStatistics(page, false);
      await setStatistics(page, true);
      assert.equal(storedHash(school.schoolId), firstHash, 'off and on again keeps the anonymous id');

      const before = eventsOf(school.schoolId).length;
      await signOut(page);
      // Each screen is reported once the page knows the consent; the test waits for it before moving on.
      const screenArrived = (path) => (list) =>
        list.slice(before).some((e) => e.name === 'screen_viewed' && e.props.screen_name === path);
      await signIn(page, school.email, school.password);
      await waitForEvents(school.schoolId, screenArrived('/dashboard'));
      await visit(page, '/dashboard/students');
      await waitForEvents(school.schoolId, screenArrived('/dashboard/students'));
      await visit(page, '/dashboard/reports');
      const events = (await waitForEvents(school.schoolId, screenArrived('/dashboard/reports'))).slice(before);

      const names = events.map((e) => e.name);
      const login = events.find((e) => e.name === 'user_login');
      assert.ok(login, `user_login arrives (got ${names.join(', ')})`);
      assert.deepEqual(Object.keys(login.props).sort(), ['app_version', 'school_id_hash', 'timestamp', 'user_id_hash']);
      assert.equal(login.props.school_id_hash, sha256(school.schoolId));
      assert.equal(login.props.user_id_hash, firstHash);
      assert.match(login.props.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.equal(login.app_key.length, 15);
      const screens = events.filter((e) => e.name === 'screen_viewed').map((e) => e.props.screen_name);
      for (const path of ['/dashboard', '/dashboard/students', '/dashboard/reports']) assert.ok(screens.includes(path), `${path} in ${screens}`);
      // A page load with the session reports its start, then its screen.
      const launched = events.find((e) => e.name === 'app_launched');
      assert.deepEqual({ platform: launched.props.platform, version: launched.props.app_version }, { platform: 'web', version: '2.4.3' });
      // Each event leaves in a request of its own, so two sent a moment apart may reach the
      // collector in either order: the time each was stamped with when sent tells the order.
      const firstSent = (matches) => events.filter(matches).map((e) => e.props.timestamp).sort()[0];
      const launchedAt = firstSent((e) => e.name === 'app_launched');
      assert.ok(launchedAt <= firstSent((e) => e.name === 'session_started'), names.join(', '));
      // The sign-in page may still report its own view once the consent is known; the dashboard's
      // load reports its start before its first screen.
      const dashboardAt = firstSent((e) => e.name === 'screen_viewed' && e.props.screen_name === '/dashboard');
      assert.ok(launchedAt <= dashboardAt, names.join(', '));
      for (const e of events) {
        assert.equal(e.props.school_id_hash, sha256(school.schoolId));
        assert.equal(e.props.user_id_hash, firstHash);
        assert.ok(!JSON.stringify(e.props).includes(school.email), 'no e-mail address leaves');
      }
      // Right after signing in, the next page may load before the school's id is stored: the
      // restored session still names the school, so its first screen is reported all the same.
      await page.evaluate(() => localStorage.removeItem('schoolId'));
      await visit(page, '/dashboard/series');
      const series = await waitForEvents(school.schoolId, screenArrived('/dashboard/series'));
      assert.ok(screenArrived('/dashboard/series')(series), 'the first screen of a page without the stored school id arrives');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('opens the policy from the privacy tab', async () => {
    const { page, close } = await openPage();
    try {
      await signIn(page, other.email, other.password);
      await visit(page, '/dashboard/settings/privacy', 'Confidențialitate și Date');
      await page.getByText('Ultima actualizare consimțământ:').waitFor();
      await page.getByText('Niciodată', { exact: true }).waitFor();
      await page.getByRole('button', { name: 'Citește' }).click();
      await page.waitForURL(`${baseUrl}/privacy-policy`);
      await page.getByRole('heading', { level: 1, name: 'Politică de Confidențialitate' }).waitFor();
    } finally {
      await close();
    }
  });

  it("keeps one school's token away from another school's consent", async () => {
    const client = newClient();
    const { error: signInError } = await client.auth.signInWithPassword({ email: school.email, password: school.password });
    assert.equal(signInError, null);
    const beforeRow = sqlRows(`SELECT row_to_json(c)::text FROM public.school_analytics_consent c WHERE school_id = '${other.schoolId}'`);

    const read = await client.rpc('get_analytics_consent', { p_school_id: other.schoolId });
    assert.ok(read.error, 'reading another school is refused');
    assert.equal(read.data, null);
    const change = await client.rpc('update_analytics_consent', {
      p_school_id: other.schoolId, p_analytics_enabled: true, p_error_reporting_enabled: true
    });
    assert.ok(change.error, 'changing another school is refused');
    const hash = await client.rpc('set_analytics_user_hash', { p_school_id: other.schoolId, p_user_hash: 'a'.repeat(64) });
    assert.ok(hash.error, "setting another school's id is refused");
    const direct = await client.from('school_analytics_consent').select('*').eq('school_id', other.schoolId);
    assert.deepEqual(direct.data ?? [], []);

    assert.deepEqual(
      sqlRows(`SELECT row_to_json(c)::text FROM public.school_analytics_consent c WHERE school_id = '${other.schoolId}'`),
      beforeRow
    );
    // Nor can a signed-in user read what the collector stored.
    const events = await client.from('events').select('*');
    assert.ok(events.error);
    await client.auth.signOut();
  });

  it('reports one sign-in and one sign-out, whatever the reloads in between', async () => {
    const { page, close } = await openPage();
    try {
      const calls = watchBackendCalls(page);
      await signIn(page, school.email, school.password);
      await setStatistics(page, true);
      await signOut(page);
      const from = calls.length;
      await signIn(page, school.email, school.password);
      await page.reload();
      await page.getByRole('navigation', { name: 'Meniu principal' }).waitFor();
      await visit(page, '/dashboard/students');
      await signOut(page);
      // The sign-in page is a fresh load that knows no school: nothing more of this session can
      // leave once it shows, so the events it sent are all listed.
      await page.getByRole('button', { name: 'Autentificare' }).waitFor();
      const sent = calls.slice(from).filter((call) => call.event);
      const names = sent.map((call) => call.event);
      assert.equal(names.filter((name) => name === 'user_login').length, 1, names.join(', '));
      assert.equal(names.filter((name) => name === 'user_logout').length, 1, names.join(', '));
      // And the collector stored both, each once: an event is known by its name and its stamp.
      const key = (name, props) => `${name} ${props.timestamp}`;
      const wanted = sent.filter((call) => ['user_login', 'user_logout'].includes(call.event)).map((call) => key(call.event, call.props));
      const keysOf = (events) => events.map((e) => key(e.name, e.props));
      const stored = keysOf(await waitForEvents(school.schoolId, (events) => wanted.every((k) => keysOf(events).includes(k))));
      for (const k of wanted) assert.equal(stored.filter((s) => s === k).length, 1, k);
    } finally {
      await close();
    }
  });

  it('keeps the consent unsaved while it cannot be read, then deletes the collected data on request', async () => {
    const { page, context, close } = await openPage();
    try {
      await signIn(page, school.email, school.password);
      await setStatistics(page, true);
      await waitForEvents(school.schoolId, (list) => list.length > 0);

      // The consent read fails: the error and a retry, never the switches as if nothing were chosen.
      const consentRead = `${backendUrl}/rest/v1/rpc/get_analytics_consent`;
      await context.route(consentRead, (route) => route.abort('internetdisconnected'));
      await visit(page, '/dashboard/settings/privacy', 'Confidențialitate și Date');
      const failure = page.getByRole('alert').filter({ hasText: 'Setările de confidențialitate nu au putut fi citite.' });
      await failure.waitFor();
      assert.ok(await page.getByRole('button', { name: 'Salvează setările' }).isDisabled());
      assert.ok(await page.getByRole('button', { name: 'Șterge datele' }).isDisabled());
      await context.unroute(consentRead);
      await failure.getByRole('button', { name: 'Reîncearcă' }).click();
      const toggle = page.getByRole('switch', { name: 'Partajează statistici de utilizare' });
      await page.getByRole('button', { name: 'Salvează setările' }).and(page.locator(':enabled')).waitFor();
      assert.equal(await toggle.isChecked(), true);

      await page.evaluate(() => localStorage.setItem('feature_first_use_rapoarte', '1'));
      await page.getByRole('button', { name: 'Șterge datele' }).click();
      const dialog = page.getByRole('alertdialog');
      await dialog.getByText('Confirmare ștergere date').waitFor();
      await dialog.getByRole('button', { name: 'Da, șterge datele' }).click();
      await page.getByText('Solicitarea de ștergere a datelor a fost înregistrată. Datele vor fi șterse în maximum 30 de zile.').waitFor();
      assert.deepEqual(eventsOf(school.schoolId), []);
      assert.equal(await toggle.isChecked(), false);
      assert.equal(await page.getByRole('switch', { name: 'Partajează rapoarte de eroare' }).isChecked(), false);
      await page.getByText('Niciodată', { exact: true }).waitFor();
      const kept = await page.evaluate(() => [localStorage.getItem('last_app_version'), localStorage.getItem('feature_first_use_rapoarte')]);
      assert.deepEqual(kept, [null, null]);
      assert.deepEqual(
        sqlRows(`SELECT analytics_enabled::text || ' ' || error_reporting_enabled::text || ' ' || (last_consent_date IS NULL)::text
                   FROM public.school_analytics_consent WHERE school_id = '${school.schoolId}'`),
        ['false false true']
      );
      assert.equal(sqlRows(`SELECT count(*) FROM public.analytics_deletion_requests WHERE school_id = '${school.schoolId}'`)[0], '1');
    } finally {
      await close();
    }
  });

  it('lets only the school\'s administrator delete its usage data', async () => {
    const admin = newClient();
    assert.ifError((await admin.auth.signInWithPassword({ email: other.email, password: other.password })).error);
    const { data: roles } = await admin.from('roles').select('id, name').eq('school_id', other.schoolId);
    const email = `secretara.${Date.now().toString(36)}@e2e.sarvelin.test`;
    const { error } = await admin.functions.invoke('create-school-user', {
      body: { school_id: other.schoolId, email, password: 'Secretara2026', first_name: 'Ana', last_name: 'Pop', role_id: roles.find((r) => r.name === 'Secretary').id }
    });
    assert.ifError(error);
    const secretary = newClient();
    assert.ifError((await secretary.auth.signInWithPassword({ email, password: 'Secretara2026' })).error);
    for (const [caller, schoolId] of [[secretary, other.schoolId], [admin, school.schoolId]]) {
      const answer = await caller.rpc('request_analytics_data_deletion', { p_school_id: schoolId });
      assert.equal(answer.error?.message, 'Doar administratorul școlii poate cere ștergerea datelor.');
    }
    assert.equal(sqlRows(`SELECT count(*) FROM public.analytics_deletion_requests WHERE school_id = '${other.schoolId}'`)[0], '0');
  });
});
