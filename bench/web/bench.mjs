// Web interface figures: the built assets' compressed size, and the time from navigation
// until the sign-in page is interactive in Chromium (median of several cold loads).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { launchBrowser } from '../../web/e2e/browser.mjs';

const buildDir = process.argv[2];
const baseUrl = process.argv[3];
const runs = Number(process.env.BENCH_RUNS ?? 7);

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

let raw = 0;
let compressed = 0;
for (const path of files(buildDir)) {
  const content = readFileSync(path);
  raw += content.length;
  compressed += brotliCompressSync(content, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
const count = files(buildDir).length;
console.log(`assets: ${count} files, ${(raw / 1024).toFixed(1)} KiB raw, ${(compressed / 1024).toFixed(1)} KiB brotli (quality 11)`);

const times = [];
for (let i = 0; i < runs; i += 1) {
  const { context, close } = await launchBrowser();
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto('about:blank'); // the browser's own first-navigation costs stay out
    await page.goto(`${baseUrl}/login`, { waitUntil: 'commit' });
    // Interactive: the sign-in form is drawn by the interface and its button responds.
    const elapsed = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const check = () => {
            const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Autentificare');
            if (button && !button.disabled && document.querySelector('input[placeholder="Adresa de email"]')) resolve(performance.now());
            else requestAnimationFrame(check);
          };
          check();
        })
    );
    times.push(Math.round(elapsed));
  } finally {
    await close();
  }
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`login interactive (from navigation start): median ${median} ms over ${runs} cold loads (min ${times[0]} ms, max ${times.at(-1)} ms)`);
