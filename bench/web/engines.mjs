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

export async function openChromium(backendUrl) {
  const { context, page, close } = await openBenchPage(backendUrl);
  return {
    name: 'Chromium',
    page,
    context,
    signIn: (baseUrl, login, password) => signInForBench(page, baseUrl, login, password),
    navigationUntil: (url, ready, arg) => navigationUntil(page, url, ready, arg),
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
    close: () => browser.close()
  };
}
