// The invoice list (its head, then its whole list), the four report pages and a light page in both engines on the large
// fixture school: Chromium and WebKitGTK (the desktop window's engine, through its WebDriver),
// until each screen is ready, against the screen's own backend reads sent straight to the
// gateway from here (recorded once from the screen in Chromium, replayed in the same order:
// requests the screen sent side by side go side by side). Two ways in: a full load (a new
// document, as when the window opens on a screen) and a link followed inside the running
// interface (as the office moves between screens by the sidebar), each against its own reads.
// The 1-minute load average stands beside every figure: the machine is shared. Prints medians;
// asserts nothing.
//   node bench/web/two-engines.mjs WEB_URL   (env: BACKEND_URL, BACKEND_ANON_KEY, FIXTURE_LOGIN,
//                                             FIXTURE_PASSWORD, BENCH_RUNS, BENCH_ENGINES=chromium,webkit,
//                                             BENCH_SCREENS=names of the screens, comma-separated)
import { loadavg, cpus } from 'node:os';
import { runs, median, ms } from './benchPage.mjs';
import { openChromium, openWebKit } from './engines.mjs';

const baseUrl = process.argv[2];
const { BACKEND_URL: backendUrl, FIXTURE_LOGIN: login, FIXTURE_PASSWORD: password } = process.env;
const wanted = (process.env.BENCH_ENGINES ?? 'chromium,webkit').split(',');
const screensWanted = process.env.BENCH_SCREENS?.split(',').map((name) => name.trim());

const chartsDrawn = (n) =>
  !document.querySelector('[data-testid="report-loading"]') &&
  document.querySelectorAll('canvas[data-drawn="true"]').length === n &&
  (n > 0 || document.querySelectorAll('tbody tr').length > 0);
const seriesShown = () => [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === 'Serii & Grupe');
const settingsShown = () => [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === 'Setări');
// Each screen is reached by a link from `from`, a light page of its own.
const fromSeries = { path: '/dashboard/series', ready: seriesShown };
const invoicesShown = (whole) =>
  !!document.querySelector('[data-testid="invoice-row"]') &&
  [...document.querySelectorAll('[role="tab"]')].some((tab) => /^Toate \(\d+\)$/.test(tab.textContent.trim())) &&
  (!whole || !!document.querySelector('[aria-busy="false"]'));
const screens = [
  // Its counts and first rows, which come first; then with the whole list in (search, filters, other tabs and sorts).
  { from: fromSeries, name: 'invoice list', path: '/dashboard/payments', ready: invoicesShown, arg: false },
  { from: fromSeries, name: 'whole invoice list', path: '/dashboard/payments', ready: invoicesShown, arg: true },
  { name: 'overview report', path: '/dashboard/reports', ready: chartsDrawn, arg: 4, from: fromSeries },
  { name: 'financial report', path: '/dashboard/reports/financial', ready: chartsDrawn, arg: 3, from: fromSeries },
  { name: 'instructors report', path: '/dashboard/reports/instructors', ready: chartsDrawn, arg: 1, from: fromSeries },
  { name: 'students report', path: '/dashboard/reports/students', ready: chartsDrawn, arg: 0, from: fromSeries },
  { name: 'light page', path: '/dashboard/series', ready: seriesShown, from: { path: '/dashboard/settings', ready: settingsShown } }
].filter((screen) => !screensWanted || screensWanted.includes(screen.name));

/**
 * The data requests (the REST and RPC routes, the dashboard frame's own included) the screen
 * sends while it loads in Chromium (`inApp`: reached by a link) and that have ended by the time
 * it is ready, with when each started and ended.
 */
async function recordReads(chromium, screen, inApp) {
  const seen = new Map();
  const clock = () => performance.now();
  const started = (request) => {
    const url = request.url();
    if (url.startsWith(`${backendUrl}/rest/v1/`) && request.method() !== 'OPTIONS') {
      seen.set(request, { method: request.method(), url, headers: request.headers(), body: request.postData(), start: clock() });
    }
  };
  const ended = (request) => {
    const read = seen.get(request);
    if (read) read.end = clock();
  };
  const listen = () => {
    chromium.context.on('request', started);
    chromium.context.on('requestfinished', ended);
    chromium.context.on('requestfailed', ended);
  };
  try {
    if (inApp) {
      await chromium.linkUntil(`${baseUrl}${screen.from.path}`, screen.from.ready, screen.path, screen.ready, screen.arg, listen);
    } else {
      listen();
      await chromium.navigationUntil(`${baseUrl}${screen.path}`, screen.ready, screen.arg);
    }
  } finally {
    chromium.context.off('request', started);
    chromium.context.off('requestfinished', ended);
    chromium.context.off('requestfailed', ended);
  }
  return [...seen.values()].filter((read) => read.end !== undefined).sort((a, b) => a.start - b.start);
}

/** Waves of reads: a read that began after one of the wave before it had ended may have waited for it. */
function wavesOf(reads) {
  const waves = [];
  let firstEnd = Infinity;
  for (const read of reads) {
    if (!waves.length || read.start >= firstEnd) {
      waves.push([]);
      firstEnd = Infinity;
    }
    waves.at(-1).push(read);
    firstEnd = Math.min(firstEnd, read.end);
  }
  return waves;
}

const dropped = new Set(['host', 'content-length', 'connection', 'origin', 'referer']);
async function replay(waves) {
  const started = performance.now();
  for (const wave of waves) {
    await Promise.all(
      wave.map(async ({ method, url, headers, body }) => {
        const sent = Object.fromEntries(Object.entries(headers).filter(([key]) => !dropped.has(key.toLowerCase())));
        const response = await fetch(url, { method, headers: sent, body: body ?? undefined, signal: AbortSignal.timeout(60_000) });
        await response.arrayBuffer();
        if (!response.ok) throw new Error(`${method} ${url}: ${response.status}`);
      })
    );
  }
  return performance.now() - started;
}

const engines = [];
try {
  if (wanted.includes('chromium') || wanted.includes('webkit')) engines.push(await openChromium(backendUrl));
  if (wanted.includes('webkit')) engines.push(await openWebKit());
  for (const engine of engines) await engine.signIn(baseUrl, login, password);
  const chromium = engines[0];

  for (const screen of screens) {
    screen.reads = await recordReads(chromium, screen, false);
    screen.waves = wavesOf(screen.reads);
    screen.inAppReads = await recordReads(chromium, screen, true);
    screen.inAppWaves = wavesOf(screen.inAppReads);
    await replay(screen.waves); // warms the connections up, not counted
  }

  // Each figure with the load average when it was taken.
  const figures = {};
  const keep = (key, time) => (figures[key] ??= []).push({ time, load: loadavg()[0] });
  for (let run = 0; run < runs; run += 1) {
    for (const screen of screens) {
      keep(`${screen.name}|reads`, await replay(screen.waves));
      keep(`${screen.name}|in-app reads`, await replay(screen.inAppWaves));
      for (const engine of engines) {
        if (!wanted.includes(engine.name === 'Chromium' ? 'chromium' : 'webkit')) continue;
        keep(`${screen.name}|${engine.name}`, await engine.navigationUntil(`${baseUrl}${screen.path}`, screen.ready, screen.arg));
        const from = `${baseUrl}${screen.from.path}`;
        keep(`${screen.name}|in-app ${engine.name}`, await engine.linkUntil(from, screen.from.ready, screen.path, screen.ready, screen.arg));
      }
    }
  }

  const shown = (key) => {
    const list = figures[key];
    if (!list) return null;
    return { time: median(list.map((f) => f.time)), load: median(list.map((f) => f.load)) };
  };
  const cell = (f) => (f ? `${ms(f.time)} (load ${f.load.toFixed(1)})` : '-');
  const ratio = (a, b) => (a && b && b.time > 0 ? `${(a.time / b.time).toFixed(2)}x` : '-');
  const names = engines.map((e) => e.name).filter((n) => wanted.includes(n === 'Chromium' ? 'chromium' : 'webkit'));
  console.log(`large fixture school; ${runs} runs, medians; ${cpus().length} CPUs; load = 1-minute load average when the figure was taken`);
  const table = (title, prefix, readsOfScreen, wavesOfScreen) => {
    console.log(`\n${title}`);
    console.log(
      ['screen', 'its reads through the gateway', ...names.map((n) => `${n} to ready`), ...names.map((n) => `${n} / reads`),
        ...(names.length === 2 ? [`${names[1]} / ${names[0]}`] : [])].join(' | ')
    );
    for (const screen of screens) {
      const [reads, waves] = [readsOfScreen(screen), wavesOfScreen(screen)];
      const readTime = reads.length ? shown(`${screen.name}|${prefix}reads`) : null;
      const times = names.map((n) => shown(`${screen.name}|${prefix}${n}`));
      const requests = `${reads.length} request${reads.length === 1 ? '' : 's'} in ${waves.length} step${waves.length === 1 ? '' : 's'}`;
      console.log(
        [screen.name, `${cell(readTime)}, ${requests}`, ...times.map(cell), ...times.map((t) => ratio(t, readTime)),
          ...(times.length === 2 ? [ratio(times[1], times[0])] : [])].join(' | ')
      );
    }
  };
  table('full load (a new document, as when the window opens on the screen)', '', (s) => s.reads, (s) => s.waves);
  table('by a link inside the running interface (as the office moves between screens)', 'in-app ', (s) => s.inAppReads, (s) => s.inAppWaves);
} finally {
  for (const engine of engines) await engine.close();
}
