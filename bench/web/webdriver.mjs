// WebKitGTK, the desktop window's engine, driven through its own WebDriver (WebKitWebDriver from
// Debian's webkit2gtk-driver, which starts its MiniBrowser) on a private X display: a small
// client of the W3C WebDriver protocol over HTTP, holding only what the benchmarks use.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';

const elementKey = 'element-6066-11e4-a52f-4a16c5b9f3d4';
const miniBrowsers = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser'];
export const miniBrowser = process.env.MINIBROWSER_PATH || miniBrowsers.find((path) => existsSync(path)) || miniBrowsers[0];
export const webDriver = process.env.WEBKIT_WEBDRIVER_PATH || '/usr/bin/WebKitWebDriver';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** One WebDriver command; answers its value or throws the driver's error. */
async function command(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(120_000)
  });
  const answer = await response.json().catch(() => ({ value: { error: `HTTP ${response.status}` } }));
  if (!response.ok || answer.value?.error) {
    throw new Error(`WebDriver ${method} ${path}: ${answer.value?.error ?? response.status} ${answer.value?.message ?? ''}`.trim());
  }
  return answer.value;
}

/** A MiniBrowser session: its commands, and close() which ends the session, the driver and the display. */
export async function startWebKit({ width = 1280, height = 800 } = {}) {
  if (!existsSync(webDriver)) throw new Error(`${webDriver} is missing: install the webkit2gtk-driver package`);
  const port = await freePort();
  // xvfb-run picks a free display for the driver and the browsers it starts.
  const driver = spawn('xvfb-run', ['-a', '-s', `-screen 0 ${width + 200}x${height + 200}x24`, webDriver, `--port=${port}`], {
    stdio: ['ignore', 'ignore', 'pipe'],
    detached: true
  });
  let driverLog = '';
  driver.stderr.on('data', (chunk) => (driverLog = (driverLog + chunk).slice(-4000)));
  const stopDriver = () => {
    try {
      process.kill(-driver.pid, 'SIGTERM');
    } catch {
      // already gone
    }
  };
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let ready = false; !ready; ) {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${driverLog}`);
      ready = await command(base, 'GET', '/status').then((v) => v.ready !== false, () => false);
      if (!ready) await pause(50);
    }
    const created = await command(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          // The local backend's certificate comes from its own authority.
          acceptInsecureCerts: true,
          pageLoadStrategy: 'none',
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] }
        }
      }
    });
    const session = `/session/${created.sessionId}`;
    const run = (method, path, body) => command(base, method, `${session}${path}`, body);
    await run('POST', '/timeouts', { script: 120_000, pageLoad: 120_000, implicit: 0 });
    await run('POST', '/window/rect', { width, height }).catch(() => undefined);

    const browser = {
      /** Starts a navigation to `url` and waits until the new document is the one scripts run in. */
      async navigate(url) {
        await run('POST', '/url', { url });
        const target = new URL(url).href;
        for (;;) {
          const here = await run('POST', '/execute/sync', { script: 'return location.href', args: [] }).catch(() => '');
          if (here === target || (target !== 'about:blank' && here.startsWith(target.split('#')[0]) && here !== 'about:blank')) return;
          await pause(5);
        }
      },
      /** Runs `body` (a function's source or a function) with `arg` in the page; answers what its promise resolves to. */
      async evaluate(fn, arg) {
        const script = `const done = arguments[arguments.length - 1];
          Promise.resolve((${fn.toString()})(arguments[0])).then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
        const answer = await run('POST', '/execute/async', { script, args: [arg ?? null] });
        if (answer?.error) throw new Error(answer.error);
        return answer?.value;
      },
      async url() {
        return run('GET', '/url');
      },
      /** Types `text` into the element `selector` finds (WebDriver keys: '\uE007' is Enter). */
      async type(selector, text) {
        for (let tries = 0; ; tries += 1) {
          const found = await run('POST', '/element', { using: 'css selector', value: selector }).catch((error) => {
            if (tries > 600) throw error;
            return null;
          });
          if (found) return run('POST', `/element/${found[elementKey] ?? Object.values(found)[0]}/value`, { text });
          await pause(50);
        }
      },
      async close() {
        await run('DELETE', '').catch(() => undefined);
        stopDriver();
      }
    };
    return browser;
  } catch (error) {
    stopDriver();
    throw error;
  }
}
