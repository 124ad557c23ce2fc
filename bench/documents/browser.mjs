// The documents' browser path in Chromium: every template filled with the demo record
// made in the page (template, data map, filling, in-page rendering), time per document and
// how it splits between our steps and the renderer's (html2canvas-pro drawing, jsPDF
// pages). Prints figures, asserts nothing.
//   node bench/documents/browser.mjs        BENCH_RUNS=N sets the runs (default 5)
import { readFileSync, rmSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../web/e2e/browser.mjs';
import { buildHarness } from '../../web/e2e/documents-harness/build.mjs';
import { serveBuild } from '../../web/scripts/serve.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 5);
const request = JSON.parse(readFileSync(fileURLToPath(new URL('../../templates/demo/request.json', import.meta.url)), 'utf8'));
// Every template the record fills (the receipt is filled apart, by the payments page).
const templates = [
  'contract-scolarizare.html', 'caiet-cursant.html', 'acord-prelucrare-date.html', 'cerere-inscriere.html',
  'contract-ore-suplimentare.html', 'cerere-sef-serviciu.html', 'fise-scolarizare.html', 'formular-cazier.html',
  'fisa-penalizare-examen.html'
];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const dir = await buildHarness();
const server = await serveBuild(dir, 0);
const browser = await launchBrowser();
try {
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('body[data-ready]', { state: 'attached' });
  for (const template of templates) {
    const samples = [];
    // One run first so that the template, the font and the renderer's code are loaded.
    for (let run = -1; run < runs; run += 1) {
      const sample = await page.evaluate(
        async ({ template, request }) => {
          const d = window.sarvelinDocuments;
          const records = {
            ...request,
            registrationNumbers: { vehicle: request.vehicle.registration_number, trailer: request.trailer.registration_number }
          };
          const start = performance.now();
          const html = d.fillTemplate(await d.loadTemplate(template), d.buildDocumentDataMap(records));
          const filled = performance.now();
          const timings = {};
          const blob = await d.htmlToPdfBlob(html, { templatePath: template, timings });
          return { total: performance.now() - start, fill: filled - start, ...timings, bytes: blob.size };
        },
        { template, request }
      );
      if (run >= 0) samples.push(sample);
    }
    const m = (key) => median(samples.map((s) => s[key]));
    const ours = m('fill') + m('layout') + m('textLayer');
    const renderer = m('canvas') + m('pages') + m('output');
    console.log(
      `${template}: ${m('total').toFixed(0)} ms per document (median of ${runs}), ${(m('bytes') / 1024).toFixed(0)} KiB\n` +
        `  ours ${ours.toFixed(0)} ms (map and filling ${m('fill').toFixed(1)}, page breaks and word places ${m('layout').toFixed(0)}, text layer ${m('textLayer').toFixed(0)})\n` +
        `  renderer ${renderer.toFixed(0)} ms (drawing ${m('canvas').toFixed(0)}, pages ${m('pages').toFixed(0)}, PDF output ${m('output').toFixed(0)})\n` +
        `  frame and settle time ${m('frame').toFixed(0)} ms (300 ms of it a fixed wait)\n` +
        `  in-page share: ours ${((100 * ours) / m('total')).toFixed(0)}%, renderer ${((100 * renderer) / m('total')).toFixed(0)}%`
    );
  }
} finally {
  await browser.close();
  server.close();
  rmSync(dir, { recursive: true, force: true });
}
