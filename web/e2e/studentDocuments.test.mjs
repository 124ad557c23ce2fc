// End to end: the documents tab of the student file in a plain browser (the page fills and
// renders the PDF itself) on the demo school — the contract and the logbook generated for a
// student with diacritics in the name, read back from the downloaded files, their rows and
// enrolment links checked in the database, a stored one rebuilt from its snapshot, one deleted.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomUUID } from 'node:crypto';
import { openPage, pdfOpenedBy, signIn } from './session.mjs';
import { backendCommand, baseUrl, runSql, sqlRows, todayInBucharest } from './backend.mjs';
import { nativeInvoke, useNativeConverter } from './nativeConverter.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const hasPoppler = (() => {
  try {
    execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
    execFileSync('pdfinfo', ['-v'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

/** A CNP with a right control digit: a man born 14.03.1994 in Cluj, with a random serial. */
function freshCnp() {
  const body = `1940314${'12'}${String(Math.floor(Math.random() * 1000)).padStart(3, '0')}`;
  const weights = [2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9];
  let control = [...body].reduce((sum, digit, i) => sum + Number(digit) * weights[i], 0) % 11;
  if (control === 10) control = 1;
  return `${body}${control}`;
}

/** One page drawn small in grey, to compare what two PDFs show. */
function rendered(path, page) {
  const prefix = `${path}-page${page}`;
  execFileSync('pdftoppm', ['-r', '60', '-gray', '-singlefile', '-f', String(page), '-l', String(page), path, prefix]);
  return readFileSync(`${prefix}.pgm`);
}
/**
 * How many pixels of two grey renderings differ by more than half the scale: edges drawn a
 * shade apart do not count, a changed letter does. Every pixel when the sizes differ.
 */
function differingPixels(a, b) {
  if (a.length !== b.length || a.length === 0) return Math.max(a.length, b.length, 1);
  let count = 0;
  for (let i = 0; i < a.length; i += 1) if (Math.abs(a[i] - b[i]) > 128) count += 1;
  return count;
}
const pdfText = (path) => execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
const pdfPages = (path) => Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [path], { encoding: 'utf8' }))[1]);
const pdfPageSize = (path) => /^Page size:\s+([\d.]+) x ([\d.]+)/m.exec(execFileSync('pdfinfo', [path], { encoding: 'utf8' })).slice(1, 3).map(Number);

describe('student file: documents tab', { skip: hasPoppler ? false : 'needs pdftotext and pdfinfo' }, () => {
  let demo;
  let schoolId;
  let schoolName;
  const scratch = mkdtempSync(join(tmpdir(), 'sarvelin-documents-'));
  after(() => rmSync(scratch, { recursive: true, force: true }));
  before(() => {
    demo = backendCommand('demo');
    [schoolId, schoolName] = sqlRows(`
      SELECT u.school_id, s.name FROM public.users u JOIN public.schools s ON s.id = u.school_id
       WHERE u.email = lower(${quote(demo.DEMO_LOGIN)});`)[0];
  });

  it('generates the contract and the logbook, rebuilds one from its snapshot and deletes one', async () => {
    const studentId = randomUUID();
    const enrollmentId = randomUUID();
    const cnp = freshCnp();
    const today = todayInBucharest();
    runSql(`
      INSERT INTO public.students (id, school_id, first_name, last_name, cnp, category_id, enrollment_date, status, city, county)
      VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Ștefan', 'Țurcanu', ${quote(cnp)}, 'd0000000-0000-4000-8000-000000000101',
              ${quote(today)}, 'active', 'Cluj-Napoca', 'Cluj');
      INSERT INTO public.student_enrollments (id, school_id, student_id, category_id, enrollment_date, enrollment_number, status,
                                              instructor_id, vehicle_id)
      VALUES (${quote(enrollmentId)}, ${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000101', ${quote(today)},
              NULL, 'active', 'd0000000-0000-4000-8000-000000000301', 'd0000000-0000-4000-8000-000000000401');`);
    // The school's next register number, never one an earlier run left in use.
    const [[enrollmentNumber]] = sqlRows(`SELECT enrollment_number FROM public.student_enrollments WHERE id = ${quote(enrollmentId)};`);
    const { page, context, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=documents`);
      const section = page.getByRole('region', { name: 'Categoria B - Curs Complet' });
      await section.getByText(`Serviciu #${enrollmentNumber}`).waitFor();
      await section.getByText('Niciun document generat').waitFor();
      const general = page.getByRole('region', { name: 'Documente Generale' });
      await general.waitFor();

      // The general group offers the student-level kinds only; the receipt is never offered.
      await general.getByRole('button', { name: 'Generează', exact: true }).click();
      let dialog = page.getByRole('dialog', { name: 'Generează Document General' });
      await dialog.getByRole('listitem', { name: 'Acord Prelucrare Date' }).waitFor();
      assert.deepEqual(await dialog.getByRole('listitem').evaluateAll((items) => items.map((i) => i.getAttribute('aria-label'))), [
        'Acord Prelucrare Date',
        'Formular Cazier'
      ]);
      await dialog.getByRole('button', { name: 'Închide' }).last().click();
      await dialog.waitFor({ state: 'detached' });

      /** Generates one kind in the enrolment's group and answers the downloaded file's path. */
      async function generate(templateName, fileName) {
        await section.getByRole('button', { name: 'Generează', exact: true }).click();
        const modal = page.getByRole('dialog', { name: 'Generează Document - B' });
        const item = modal.getByRole('listitem', { name: templateName });
        assert.equal(await modal.getByRole('listitem', { name: 'Chitanță' }).count(), 0);
        const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), item.getByRole('button').click()]);
        const path = join(scratch, fileName);
        await download.saveAs(path);
        assert.match(download.suggestedFilename(), new RegExp(`^Turcanu_Stefan_${fileName.replace('.pdf', '')}_${today.replaceAll('-', '')}_[0-9a-f]{8}\\.pdf$`));
        await modal.waitFor({ state: 'detached' });
        return { path, name: download.suggestedFilename() };
      }

      const contract = await generate('Contract Școlarizare', 'Contract_Scolarizare.pdf');
      assert.equal(pdfPages(contract.path), 2);
      const contractText = pdfText(contract.path);
      for (const expected of ['Țurcanu Ștefan', cnp, schoolName, 'CONTRACT DE ȘCOLARIZARE']) {
        assert.ok(contractText.includes(expected), `the contract names ${expected}`);
      }
      // The licence category is named by its code, never by the service's name.
      assert.match(contractText, /pentru\s+categoria\s+B\b/);
      assert.doesNotMatch(contractText, /categoria\s+Curs Complet/);
      const logbook = await generate('Caiet Cursant', 'Caiet_Cursant.pdf');
      assert.equal(pdfPages(logbook.path), 3);
      const logbookText = pdfText(logbook.path);
      for (const expected of ['Țurcanu Ștefan', cnp, schoolName]) assert.ok(logbookText.includes(expected), `the logbook names ${expected}`);
      assert.match(logbookText, /CATEGORIA\s+B\b/);
      assert.match(logbookText, /Categoria:\s+B\b/);
      assert.doesNotMatch(logbookText, /categoria\s+Curs Complet/i);
      const [width, height] = pdfPageSize(logbook.path);
      assert.ok(width > height, 'the logbook is landscape');

      // What both were filled with, as their snapshots keep it.
      for (const name of [contract.name, logbook.name]) {
        const [fullName, storedCnp, storedSchool] = sqlRows(`
          SELECT metadata->'dataMap'->>'student.full_name', metadata->'dataMap'->>'student.cnp', metadata->'dataMap'->>'school.name'
            FROM public.student_documents WHERE document_name = ${quote(name)};`)[0];
        assert.deepEqual([fullName, storedCnp, storedSchool], ['Țurcanu Ștefan', cnp, schoolName]);
      }

      // Both stored with a snapshot of version 1 and linked to the enrolment.
      const rows = sqlRows(`
        SELECT d.document_name, d.metadata->>'version', d.metadata->'template'->>'type_name', d.is_student_level, l.enrollment_id
          FROM public.student_documents d LEFT JOIN public.document_enrollments l ON l.document_id = d.id
         WHERE d.student_id = ${quote(studentId)} AND d.deleted_at IS NULL ORDER BY d.generated_at;`);
      assert.deepEqual(rows, [
        [contract.name, '1', 'training_contract', 'f', enrollmentId],
        [logbook.name, '1', 'student_logbook', 'f', enrollmentId]
      ]);

      // The cards, and the dialog marks what the group already holds.
      const contractCard = section.getByRole('article', { name: 'Document Contract Școlarizare' });
      await contractCard.getByText(/^Generat: \d{2}\.\d{2}\.\d{4}$/).waitFor();
      await section.getByRole('button', { name: 'Generează', exact: true }).click();
      dialog = page.getByRole('dialog', { name: 'Generează Document - B' });
      await dialog.getByRole('listitem', { name: 'Contract Școlarizare' }).getByText('EXISTĂ').waitFor();
      await dialog.getByRole('listitem', { name: 'Contract Școlarizare' }).getByRole('button', { name: 'Regenerează' }).waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });

      // Opening a stored document rebuilds it from its snapshot, even after the student changed.
      runSql(`UPDATE public.students SET first_name = 'Altcineva' WHERE id = ${quote(studentId)};`);
      const rebuiltPath = join(scratch, 'rebuilt.pdf');
      writeFileSync(rebuiltPath, await pdfOpenedBy(context, contractCard.getByRole('button', { name: 'Deschide' })));
      assert.equal(readFileSync(rebuiltPath).subarray(0, 5).toString(), '%PDF-');
      assert.equal(pdfPages(rebuiltPath), 2);
      assert.equal(pdfText(rebuiltPath), contractText);
      for (const page of [1, 2]) {
        assert.equal(differingPixels(rendered(contract.path, page), rendered(rebuiltPath, page)), 0, `page ${page} of the rebuilt contract looks the same`);
      }
      assert.ok(differingPixels(rendered(contract.path, 1), rendered(contract.path, 2)) > 1000, 'another page does not');

      // Deleting asks first, then the card leaves the list and the row is marked deleted.
      await contractCard.getByRole('button', { name: 'Șterge' }).click();
      const confirmation = page.getByRole('alertdialog');
      await confirmation.getByText('Confirmați ștergerea documentului "Contract Școlarizare"?').waitFor();
      await confirmation.getByRole('button', { name: 'Șterge' }).click();
      await contractCard.waitFor({ state: 'detached' });
      await section.getByRole('article', { name: 'Document Caiet Cursant' }).waitFor();
      const [deleted] = sqlRows(`SELECT deleted_at IS NOT NULL FROM public.student_documents WHERE document_name = ${quote(contract.name)};`)[0];
      assert.equal(deleted, 't');
      assert.deepEqual(errors, []);
    } finally {
      await close();
      runSql(`UPDATE public.students SET deleted_at = now() WHERE id = ${quote(studentId)};`);
    }
  });

  it('names the step that failed after the PDF was made', async () => {
    const studentId = randomUUID();
    const enrollmentId = randomUUID();
    const today = todayInBucharest();
    // A refusal only for this student's documents, so that nothing else running is touched.
    const refusal = (table, column, message) => `
      CREATE FUNCTION public.e2e_refuse_${table}() RETURNS trigger LANGUAGE plpgsql AS $$
      BEGIN
        IF NEW.${column} IN (SELECT id FROM public.student_documents WHERE student_id = ${quote(studentId)}) OR NEW.${column} = ${quote(studentId)} THEN
          RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = ${quote(message)};
        END IF;
        RETURN NEW;
      END $$;
      CREATE TRIGGER e2e_refuse BEFORE INSERT ON public.${table} FOR EACH ROW EXECUTE FUNCTION public.e2e_refuse_${table}();`;
    const dropRefusal = (table) => `DROP TRIGGER IF EXISTS e2e_refuse ON public.${table}; DROP FUNCTION IF EXISTS public.e2e_refuse_${table}();`;
    runSql(`
      INSERT INTO public.students (id, school_id, first_name, last_name, cnp, category_id, enrollment_date, status)
      VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Ioana', 'Pașcanu', ${quote(freshCnp())}, 'd0000000-0000-4000-8000-000000000101', ${quote(today)}, 'active');
      INSERT INTO public.student_enrollments (id, school_id, student_id, category_id, enrollment_date, status)
      VALUES (${quote(enrollmentId)}, ${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000101', ${quote(today)}, 'active');`);
    const { page, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=documents`);
      const section = page.getByRole('region', { name: 'Categoria B - Curs Complet' });
      await section.getByText('Niciun document generat').waitFor();
      const generate = async (templateName) => {
        await section.getByRole('button', { name: 'Generează', exact: true }).click();
        const modal = page.getByRole('dialog', { name: 'Generează Document - B' });
        await Promise.all([page.waitForEvent('download', { timeout: 60000 }), modal.getByRole('listitem', { name: templateName }).getByRole('button').click()]);
        await modal.waitFor({ state: 'detached' });
      };

      // The row is stored but its link to the enrolment is refused.
      runSql(refusal('document_enrollments', 'document_id', 'Legătura refuzată de test'));
      try {
        await generate('Cerere Înscriere');
        await page.getByText('Documentul a fost salvat, dar nu a fost legat de serviciul cursantului: Legătura refuzată de test').waitFor();
      } finally {
        runSql(dropRefusal('document_enrollments'));
      }
      assert.deepEqual(sqlRows(`
        SELECT count(l.id) FROM public.student_documents d LEFT JOIN public.document_enrollments l ON l.document_id = d.id
         WHERE d.student_id = ${quote(studentId)};`), [['0']]);

      // The row itself is refused: the PDF was made, nothing is stored, and the user is told.
      runSql(refusal('student_documents', 'student_id', 'Salvare refuzată de test'));
      try {
        await generate('Caiet Cursant');
        await page.getByText('Documentul a fost generat, dar nu a fost salvat în dosarul cursantului: Salvare refuzată de test').waitFor();
      } finally {
        runSql(dropRefusal('student_documents'));
      }
      assert.deepEqual(sqlRows(`SELECT count(*) FROM public.student_documents WHERE student_id = ${quote(studentId)};`), [['1']]);
      assert.equal(await section.getByRole('article').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
      runSql(`${dropRefusal('document_enrollments')} ${dropRefusal('student_documents')}
        UPDATE public.students SET deleted_at = now() WHERE id = ${quote(studentId)};`);
    }
  });
  it('makes a stored document anew when its snapshot is missing or tampered with', async () => {
    const studentId = randomUUID();
    const enrollmentId = randomUUID();
    const cnp = freshCnp();
    const today = todayInBucharest();
    const tampered = randomUUID();
    const cloud = randomUUID();
    const snapshot = {
      version: 1,
      generated_at: '2026-03-05T10:00:00.000Z',
      dataMap: { 'student.full_name': '<img src=x onerror=alert(1)>Fals' },
      template: { id: '', type_name: 'enrollment_application', content_hash: '0'.repeat(64) },
      generation: { platform: 'web', app_version: '3.0.0' }
    };
    runSql(`
      INSERT INTO public.students (id, school_id, first_name, last_name, cnp, category_id, enrollment_date, status)
      VALUES (${quote(studentId)}, ${quote(schoolId)}, 'Maria', 'Bălănescu', ${quote(cnp)}, 'd0000000-0000-4000-8000-000000000101', ${quote(today)}, 'active');
      INSERT INTO public.student_enrollments (id, school_id, student_id, category_id, enrollment_date, status)
      VALUES (${quote(enrollmentId)}, ${quote(schoolId)}, ${quote(studentId)}, 'd0000000-0000-4000-8000-000000000101', ${quote(today)}, 'active');
      INSERT INTO public.student_documents (id, school_id, student_id, document_type_id, document_name, generated_at, metadata, is_student_level)
      SELECT ${quote(tampered)}, ${quote(schoolId)}, ${quote(studentId)}, t.id, 'Balanescu_Maria_Cerere_Inscriere_20260305_0a1b2c3d.pdf',
             '2026-03-05T10:00:00Z', ${quote(JSON.stringify(snapshot))}::jsonb, false
        FROM public.document_template_types t WHERE t.name = 'enrollment_application';
      INSERT INTO public.document_enrollments (school_id, document_id, enrollment_id) VALUES (${quote(schoolId)}, ${quote(tampered)}, ${quote(enrollmentId)});
      INSERT INTO public.student_documents (id, school_id, student_id, document_name, file_path, generated_at, is_student_level)
      VALUES (${quote(cloud)}, ${quote(schoolId)}, ${quote(studentId)}, 'Acord_Vechi.pdf', 'https://exemplu.ro/acord.pdf', '2025-01-02T10:00:00Z', true);`);
    const { page, context, close, errors } = await openPage();
    try {
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=documents`);

      // A document kept elsewhere asks to be generated again.
      const general = page.getByRole('region', { name: 'Documente Generale' });
      await general.getByRole('article', { name: 'Document Acord Vechi.pdf' }).getByRole('button', { name: 'Deschide' }).click();
      await page.getByText('Acest document este salvat in cloud. Va rugam sa regenerati documentul.').waitFor();

      // The tampered snapshot is not used: the document is made from the student's current data,
      // dated the day it was first generated, and its row keeps the new snapshot.
      const card = page.getByRole('region', { name: 'Categoria B - Curs Complet' }).getByRole('article', { name: 'Document enrollment_application' });
      const path = join(scratch, 'anew.pdf');
      writeFileSync(path, await pdfOpenedBy(context, card.getByRole('button', { name: 'Deschide' })));
      const text = pdfText(path);
      assert.ok(text.includes('Bălănescu Maria'), 'made from the current data');
      assert.ok(!text.includes('Fals'), 'the tampered value is not printed');
      assert.ok(text.includes('05.03.2026'), 'dated the day it was first generated');
      const [version, fullName] = sqlRows(`
        SELECT metadata->>'version', metadata->'dataMap'->>'student.full_name' FROM public.student_documents WHERE id = ${quote(tampered)};`)[0];
      assert.deepEqual([version, fullName], ['1', 'Bălănescu Maria']);
      assert.deepEqual(errors, []);

      // In the desktop window the same document is made anew through the native converter, which
      // fills no images: their places are left empty, as in the browser, not printed as placeholders.
      if (nativeInvoke) {
        runSql(`UPDATE public.student_documents SET metadata = ${quote(JSON.stringify(snapshot))}::jsonb WHERE id = ${quote(tampered)};`);
        const snapshotName = () =>
          sqlRows(`SELECT coalesce(metadata->'dataMap'->>'student.full_name', '') FROM public.student_documents WHERE id = ${quote(tampered)};`)[0][0];
        const desktop = await openPage();
        try {
          await useNativeConverter(desktop.page, scratch);
          await signIn(desktop.page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
          await desktop.page.goto(`${baseUrl}/dashboard/students/${studentId}?tab=documents`);
          const desktopCard = desktop.page
            .getByRole('region', { name: 'Categoria B - Curs Complet' })
            .getByRole('article', { name: 'Document enrollment_application' });
          await desktopCard.getByRole('button', { name: 'Deschide' }).click();
          // The row takes its new snapshot once the PDF has been made.
          for (let tries = 0; snapshotName() !== 'Bălănescu Maria'; tries += 1) {
            assert.ok(tries < 300, 'the document was not made anew on the desktop');
            await desktop.page.waitForTimeout(200);
          }
          const desktopText = pdfText(join(scratch, 'home', 'Downloads', 'Balanescu_Maria_Cerere_Inscriere_20260305_0a1b2c3d.pdf'));
          assert.ok(desktopText.includes('Bălănescu Maria'), 'made from the current data');
          assert.ok(!/\{\{?[a-z_]+\.[a-z0-9_.]+\}?\}/.test(desktopText), `a placeholder was printed: ${desktopText}`);
          assert.deepEqual(desktop.errors, []);
        } finally {
          await desktop.close();
        }
      }
    } finally {
      await close();
      runSql(`UPDATE public.students SET deleted_at = now() WHERE id = ${quote(studentId)};`);
    }
  });
});
