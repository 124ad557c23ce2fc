// The document service's browser path in real Chromium, on a page that holds only the
// service (documents-harness): the contract and the logbook of the demo record rendered in the
// page come out as whole A4 PDFs, page by page, whose text reads back with pdftotext; a
// snapshot rebuilds the same text and a tampered one is refused; the rendering frame runs no
// script. The documents tab's own end-to-end tests drive the same service through the app.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBrowser } from './session.mjs';
import { buildHarness } from './documents-harness/build.mjs';
import { serveBuild } from '../scripts/serve.mjs';

const demo = JSON.parse(readFileSync(fileURLToPath(new URL('../../templates/demo/request.json', import.meta.url)), 'utf8'));
const hasPoppler = (() => {
  try {
    execFileSync('pdfinfo', ['-v'], { stdio: 'ignore' });
    execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

function readPdf(base64, scratch, name) {
  const file = join(scratch, name);
  writeFileSync(file, Buffer.from(base64, 'base64'));
  const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
  const text = execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
  return {
    pages: Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]),
    size: /^Page size:\s+(.*)$/m.exec(info)?.[1] ?? '',
    pageTexts: text.split('\f').slice(0, -1).map((page) => page.replace(/\s+/g, ' ').trim()),
    text: text.replace(/\s+/g, ' ')
  };
}

/** One page drawn at 50 dpi in colour: width, height and the RGB bytes (PPM). */
function pagePixels(file, pageNumber) {
  const ppm = execFileSync('pdftoppm', ['-r', '50', '-f', String(pageNumber), '-l', String(pageNumber), '-singlefile', file]);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 40).toString('latin1'));
  return { width: Number(header[1]), height: Number(header[2]), rgb: ppm.subarray(header[0].length) };
}
const samePixels = (a, b) => a.width === b.width && a.height === b.height && a.rgb.equals(b.rgb);
/** How many clearly blue pixels a page has, and where the first of them lies (share of the page). */
function bluePixels({ width, height, rgb }) {
  let count = 0;
  let first = null;
  for (let i = 0; i < rgb.length; i += 3) {
    if (rgb[i + 2] - Math.max(rgb[i], rgb[i + 1]) > 60) {
      count += 1;
      first ??= i / 3;
    }
  }
  return { count, top: first === null ? 0 : Math.floor(first / width) / height, left: first === null ? 0 : (first % width) / width };
}

describe('documents rendered in the page', { skip: hasPoppler ? false : 'needs pdfinfo and pdftotext' }, () => {
  let harnessDir;
  let server;
  let browser;
  let page;
  let scratch;

  before(async () => {
    harnessDir = await buildHarness();
    server = await serveBuild(harnessDir, 0);
    browser = await openBrowser({ backend: null });
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForSelector('body[data-ready]', { state: 'attached' });
    scratch = mkdtempSync(join(tmpdir(), 'sarvelin-pdf-'));
  });

  after(async () => {
    await browser?.close();
    server?.close();
    if (harnessDir) rmSync(harnessDir, { recursive: true, force: true });
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  const kinds = { 'contract-scolarizare.html': 'training_contract', 'caiet-cursant.html': 'student_logbook', 'fise-scolarizare.html': 'training_records' };

  /** Generates a document of the demo record in the page; answers the PDF and the snapshot. */
  function generate(templateFile) {
    return page.evaluate(
      async ({ templateFile, typeName, request }) => {
        const d = window.sarvelinDocuments;
        const records = {
          ...request,
          registrationNumbers: { vehicle: request.vehicle.registration_number, trailer: request.trailer.registration_number }
        };
        const result = await d.generateDocumentPdf(`/templates/${templateFile}`, `Demo_${templateFile}.pdf`, records);
        const template = await d.loadTemplate(templateFile);
        const map = d.buildDocumentDataMap(records);
        const snapshot = await d.createDocumentSnapshot(template, map, { id: '', type_name: typeName }, { platform: 'web' });
        return {
          filePath: result.filePath,
          isWebGenerated: result.isWebGenerated,
          pdf: await d.pdfBase64(result.blob),
          snapshot,
          framesLeft: document.querySelectorAll('iframe').length
        };
      },
      { templateFile, typeName: kinds[templateFile], request: demo }
    );
  }

  const common = ['Țăranu Ștefan-Cătălin', '1960523080127', 'Școala de Șoferi Țara Bârsei SRL'];
  // The record sheets print the names apart and the CNP one digit to a box.
  const sheetCommon = ['Țăranu', 'Ștefan-Cătălin', 'Școala de Șoferi Țara Bârsei SRL'];

  for (const [templateFile, pages, orientation, texts] of [
    ['contract-scolarizare.html', 2, 'portrait', [...common, 'CONTRACT DE ȘCOLARIZARE', 'V. TARIFUL ȘI MODALITATEA DE PLATĂ', '2400 lei', 'Gheorghe Ardeleanu']],
    ['caiet-cursant.html', 3, 'landscape', [...common, 'CAIETUL CURSANTULUI', 'EVIDENȚA EFECTUĂRII ORELOR DE INSTRUIRE PRACTICĂ', 'Rezultate obținute la testele de verificare a cunoștințelor']],
    ['fise-scolarizare.html', 2, 'portrait', [...sheetCommon, 'FIȘĂ DE ȘCOLARIZARE PENTRU CONDUCEREA AUTOVEHICULELOR', 'INSTRUCTOR AUTO DE PREGĂTIRE PRACTICĂ']]
  ]) {
    it(`renders ${templateFile} whole, and rebuilds it from its snapshot`, async () => {
      const made = await generate(templateFile);
      assert.equal(made.isWebGenerated, true);
      assert.equal(made.filePath, `browser://Demo_${templateFile}.pdf`);
      assert.equal(made.framesLeft, 0, 'the rendering frame is removed');
      const pdf = readPdf(made.pdf, scratch, `${templateFile}.pdf`);
      assert.equal(pdf.pages, pages, `${templateFile}: pages`);
      assert.match(pdf.size, orientation === 'portrait' ? /^595\.\d+ x 841\.\d+/ : /^841\.\d+ x 595\.\d+/);
      for (const text of texts) assert.ok(pdf.text.includes(text), `${templateFile} lacks "${text}"`);
      assert.ok(!/\{\{?[a-z_]+\.[a-z0-9_.]+\}?\}/.test(pdf.text), `${templateFile}: a placeholder was left`);
      // Every page has its own text: the document is not cut to its first page.
      assert.ok(pdf.pageTexts.every((text) => text.length > 40), `${templateFile}: an empty page`);

      const rebuilt = await page.evaluate(
        async ({ snapshot, name }) => {
          const d = window.sarvelinDocuments;
          const answer = await d.regenerateFromSnapshot({ document_name: name, metadata: snapshot, document_type: null });
          return { pdf: await d.pdfBase64(answer.blob), templateChanged: answer.templateChanged };
        },
        { snapshot: made.snapshot, name: `Demo_${templateFile}.pdf` }
      );
      assert.equal(rebuilt.templateChanged, false);
      const again = readPdf(rebuilt.pdf, scratch, `${templateFile}.again.pdf`);
      assert.equal(again.pages, pages);
      assert.equal(again.text, pdf.text, `${templateFile}: the rebuilt text differs`);
    });
  }

  it('places the branding images, rebuilds the same pages from the snapshot and keeps the contract small', async () => {
    const demoImage = (file) => readFileSync(fileURLToPath(new URL(`../../templates/demo/${file}`, import.meta.url))).toString('base64');
    // The contract has no logo; the director's signature is left out so that the blue below is the stamp's.
    const images = { stamp: demoImage('stamp.png') };
    const made = await page.evaluate(
      async ({ request, images }) => {
        const d = window.sarvelinDocuments;
        const records = { ...request, registrationNumbers: { vehicle: request.vehicle.registration_number } };
        const template = await d.loadTemplate('contract-scolarizare.html');
        const snapshot = await d.createDocumentSnapshot(template, d.buildDocumentDataMap(records), { id: '', type_name: 'training_contract' }, { platform: 'web' });
        const stored = { document_name: 'Contract.pdf', metadata: snapshot };
        const pdfs = [
          (await d.generateDocumentPdf('/templates/contract-scolarizare.html', 'Contract.pdf', { ...records, images })).blob,
          (await d.regenerateFromSnapshot(stored, { images })).blob,
          (await d.regenerateFromSnapshot(stored)).blob
        ];
        return Promise.all(pdfs.map((blob) => d.pdfBase64(blob)));
      },
      { request: demo, images }
    );
    const [first, rebuilt, withoutImages] = made.map((base64, i) => {
      const file = join(scratch, `branded-${i}.pdf`);
      writeFileSync(file, Buffer.from(base64, 'base64'));
      return file;
    });
    assert.ok(statSync(first).size < 400 * 1024, `the contract takes ${statSync(first).size} bytes`);
    assert.equal(readPdf(readFileSync(first).toString('base64'), scratch, 'first.pdf').text.includes('Gheorghe Ardeleanu'), true, 'searchable');
    for (const pageNumber of [1, 2]) {
      assert.ok(samePixels(pagePixels(first, pageNumber), pagePixels(rebuilt, pageNumber)), `page ${pageNumber} is the same when opened again`);
    }
    // The stamp is the only blue on the page, drawn where the template places it: under the
    // director's name at the foot of the last page, on the left; without it, no blue at all.
    const blue = bluePixels(pagePixels(first, 2));
    assert.ok(blue.count > 200, `no stamp drawn (${blue.count} blue pixels)`);
    assert.ok(blue.top > 0.6 && blue.left < 0.5, `the stamp stands at ${JSON.stringify(blue)}`);
    assert.equal(bluePixels(pagePixels(withoutImages, 2)).count, 0);
  });

  // Names and an address at the student form's limits, the school's profile and the staff at
  // the settings forms' limits, the school's town at the sign-up form's and its county at the
  // database's: every template keeps its page count and prints the values whole
  // (wrapped over lines, read back without white space).
  const limits = JSON.parse(readFileSync(fileURLToPath(new URL('../../tests/fixtures/long_values/limits.json', import.meta.url)), 'utf8'));
  const printsAddress = ['contract-scolarizare.html', 'contract-ore-suplimentare.html', 'cerere-sef-serviciu.html', 'fise-scolarizare.html', 'caiet-cursant.html'];
  const { school, instructor, professor } = limits;
  const printedValues = {
    ...Object.fromEntries(['name', 'address', 'city', 'county', 'phone', 'email', 'cui', 'reg_com', 'authorization_number', 'director_name', 'manager_name', 'secretary_name']
      .map((key) => [`school.${key}`, school[key]])),
    'school.instructor_name': instructor.name, 'school.instructor_license': instructor.license, 'school.professor_name': professor.name,
    'school.professor_certificate_series': professor.certificate_series, 'school.professor_certificate_number': professor.certificate_number
  };
  /** The school's and staff's values the template prints, found by its placeholders. */
  const schoolValuesOf = (templateFile) => {
    const template = readFileSync(fileURLToPath(new URL(`../../templates/${templateFile}`, import.meta.url)), 'utf8');
    const keys = new Set([...template.matchAll(/\{\{(school\.[a-z_]+)\}\}/g)].map((match) => match[1]));
    return [...keys].filter((key) => key in printedValues).map((key) => printedValues[key]);
  };
  // Without white space and in capitals: a template may print a value in capitals.
  const squeeze = (text) => text.replace(/\s+/g, '').toLocaleUpperCase('ro-RO');
  const expectWhole = (templateFile, pdf, values) => {
    for (const value of values) {
      assert.ok(squeeze(pdf.text).includes(squeeze(value)), `${templateFile} does not print "${value.slice(0, 40)}…" whole`);
    }
  };
  it('keeps every template on its pages with values at the forms\' limits', async () => {
    const demoImage = (file) => readFileSync(fileURLToPath(new URL(`../../templates/demo/${file}`, import.meta.url))).toString('base64');
    const images = { logo: demoImage('logo.png'), stamp: demoImage('stamp.png'), director_signature: demoImage('signature.png'),
      manager_signature: demoImage('signature.png'), secretary_signature: demoImage('signature.png') };
    for (const [templateFile, pages] of [
      ['acord-prelucrare-date.html', 1], ['cerere-inscriere.html', 1], ['contract-scolarizare.html', 2],
      ['contract-ore-suplimentare.html', 1], ['cerere-sef-serviciu.html', 1], ['fise-scolarizare.html', 2],
      ['caiet-cursant.html', 3], ['formular-cazier.html', 1], ['fisa-penalizare-examen.html', 1]
    ]) {
      const base64 = await page.evaluate(
        async ({ templateFile, record, images }) => {
          const d = window.sarvelinDocuments;
          const records = { ...record, images, registrationNumbers: { vehicle: record.vehicle.registration_number, trailer: record.trailer.registration_number } };
          return d.pdfBase64((await d.generateDocumentPdf(`/templates/${templateFile}`, 'Lung.pdf', records)).blob);
        },
        { templateFile, record: limits, images }
      );
      const pdf = readPdf(base64, scratch, `limits-${templateFile}.pdf`);
      assert.equal(pdf.pages, pages, `${templateFile}: pages`);
      const { first_name: first, last_name: last, address } = limits.student;
      expectWhole(templateFile, pdf, [first, last, ...(printsAddress.includes(templateFile) ? [address] : []), ...schoolValuesOf(templateFile)]);
    }
  });

  it('keeps the receipt on one page with values at the forms\' limits', async () => {
    const { student } = limits;
    const notes = 'Trei rate: 40% la înscriere, 30% după prima lună de pregătire, 30% înainte de examenul practic';
    const base64 = await page.evaluate(
      async ({ school, student, notes }) => {
        const d = window.sarvelinDocuments;
        const values = d.receiptValues(
          school,
          { id: 'b7a1c0de-0000-4000-8000-000000000173', amount: 12345.5, payment_date: '2026-03-17', payment_method: 'transfer', receipt_number: 'TB/2026/000173', notes },
          { invoice_number: 'TB-2026-0042', student: { first_name: student.first_name, last_name: student.last_name, cnp: student.cnp } }
        );
        const html = d.fillTemplate(await d.loadTemplate('chitanta-plata.html'), values);
        return d.pdfBase64(await d.htmlToPdfBlob(html, { templatePath: 'chitanta-plata.html', outputFilename: 'Chitanta.pdf' }));
      },
      { school, student, notes }
    );
    const pdf = readPdf(base64, scratch, 'limits-chitanta-plata.pdf');
    assert.equal(pdf.pages, 1, 'chitanta-plata.html: pages');
    expectWhole('chitanta-plata.html', pdf, [student.first_name, student.last_name, school.name, school.address, school.city, school.county, school.cui, school.reg_com, notes]);
  });

  it('refuses to rebuild from a snapshot whose values carry markup', async () => {
    const message = await page.evaluate(async () => {
      const d = window.sarvelinDocuments;
      const snapshot = await d.createDocumentSnapshot('<p>{{student.full_name}}</p>', { 'student.full_name': 'A' }, { id: '', type_name: 'training_contract' }, { platform: 'web' });
      snapshot.dataMap['student.full_name'] = '<img src="x" onerror="window.parent.__ran = true">';
      return d.regenerateFromSnapshot({ document_name: 'x.pdf', metadata: snapshot }).then(() => 'rebuilt', (error) => error.message);
    });
    assert.equal(message, 'Document does not have a valid snapshot for regeneration');
  });

  it('runs no script of the rendered document', async () => {
    const ran = await page.evaluate(async () => {
      const d = window.sarvelinDocuments;
      const blob = await d.htmlToPdfBlob(
        '<!doctype html><html><head><meta http-equiv="refresh" content="0;url=about:blank"></head><body onload="window.top.__ran = true">' +
          '<p>Text</p><script>window.top.__ran = true</script><img src="/missing.png" onerror="window.top.__ran = true">' +
          '<svg onload="window.top.__ran = true"><rect width="1" height="1"/></svg>' +
          '<iframe srcdoc="<script>window.top.__ran = true</script>"></iframe><a href="javascript:window.top.__ran = true">x</a></body></html>',
        {}
      );
      // Handlers of a copy would run once its images failed. A failed image of our own, asked
      // for after the document's, fails after them: by then theirs have all been handled, and a
      // frame already removed (none may be left) runs nothing any more.
      await new Promise((resolve) => {
        const probe = new Image();
        probe.onload = probe.onerror = resolve;
        probe.src = `/missing.png?after-${Date.now()}`;
      });
      return { ran: window.__ran === true, size: blob.size, frames: document.querySelectorAll('iframe').length };
    });
    assert.deepEqual({ ran: ran.ran, frames: ran.frames }, { ran: false, frames: 0 });
    assert.ok(ran.size > 1000);
  });
});
