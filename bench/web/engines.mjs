// The interface's engines behind one face: Chromium through playwright-core, and WebKitGTK (the
// desktop window's engine) through its WebDriver. Each signs in through the form and times a
// navigation until a condition holds in the page, on the page's own clock.
import { navigationUntil, openBenchPage, signInForBench } from './benchPage.mjs';
import { startWebKit } from './webdriver.mjs';

/** The condition `ready(arg)`, checked every frame; resolves to the page's clock (from navigation start) when it holds. */
function frameUntil({ source, arg }) {
  return new Promise((resolve) => {
    const test = new Function('arg', `return (${source})(arg);`);
    const check = () => (test(arg) ? resolve(performance.now()) : requestAnimationFrame(check));
    check();
  });
}

/** Waits until `startReady` holds on the page now open and its requests have settled (none new over 200 ms of frames). */
function settled({ startSource }) {
  const startReady = new Function(`return (${startSource})();`);
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const requests = () => performance.getEntriesByType('resource').length;
  return (async () => {
    while (!startReady()) await frame();
    for (let count = requests(), since = performance.now(); performance.now() - since < 200; await frame()) {
      if (requests() !== count) [count, since] = [requests(), performance.now()];
    }
  })();
}

/**
 * Follows a link to `path` inside the running interface, the way the sidebar's links are followed
 * (the interface's own router, no new document); resolves to the time from the click until
 * `ready(arg)` holds on the new screen, checked every frame.
 */
function followLink({ path, source, arg }) {
  const test = new Function('arg', `return (${source})(arg);`);
  return new Promise((resolve) => {
    const link = document.createElement('a');
    link.href = path;
    document.body.appendChild(link);
    const start = performance.now();
    link.click();
    link.remove();
    const check = () => (location.pathname === path && test(arg) ? resolve(performance.now() - start) : requestAnimationFrame(check));
    check();
  });
}

export async function openChromium(backendUrl) {
  const { context, page, close } = await openBenchPage(backendUrl);
  return {
    name: 'Chromium',
    page,
    context,
    signIn: (baseUrl, login, password) => signInForBench(page, baseUrl, login, password),
    navigationUntil: (url, ready, arg) => navigationUntil(page, url, ready, arg),
    /** From a full load of `startUrl` once settled, to `path` by a link; `beforeClick` runs just before it. */
    async linkUntil(startUrl, startReady, path, ready, arg, beforeClick = () => undefined) {
      await page.goto(startUrl, { waitUntil: 'commit' });
      await page.evaluate(settled, { startSource: startReady.toString() });
      beforeClick();
      return page.evaluate(followLink, { path, source: ready.toString(), arg });
    },
    close
  };
}

export async function openWebKit() {
  const browser = await startWebKit();
  return {
    name: 'WebKitGTK',
    async signIn(baseUrl, login, password) {
      await browser.navigate(`${baseUrl}/login`);
      await browser.type('input[placeholder="Adresa de email"]', login);
      await browser.type('input[placeholder="Parolă"]', `${password}\uE007`);
      const deadline = Date.now() + 60_000;
      while (!(await browser.url()).startsWith(`${baseUrl}/dashboard`)) {
        if (Date.now() > deadline) throw new Error('WebKitGTK: the sign-in did not reach the dashboard');
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    async navigationUntil(url, ready, arg) {
      await browser.navigate('about:blank');
      await browser.navigate(url);
      return browser.evaluate(frameUntil, { source: ready.toString(), arg });
    },
    async linkUntil(startUrl, startReady, path, ready, arg) {
      await browser.navigate(startUrl);
      await browser.evaluate(settled, { startSource: startReady.toString() });
      return browser.evaluate(followLink, { path, source: ready.toString(), arg });
    },
    close: () => browser.close()
  };
}
