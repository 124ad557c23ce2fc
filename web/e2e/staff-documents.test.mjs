// End to end: an instructor and a vehicle kept on the settings pages are printed on a generated
// document (the exam penalty sheet names both), through the real native command run by the
// built command-line tool.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { newClient, registerSchool } from './backend.mjs';

const sourceDir = fileURLToPath(new URL('../../', import.meta.url));
const buildDir = process.env.SARVELIN_BUILD_DIR || join(sourceDir, 'build');
const invokeTool = join(buildDir, 'sarvelin-invoke');
const hasPdfToText = (() => {
  try {
    execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

describe('staff and vehicles in documents', { skip: !existsSync(invokeTool) || !hasPdfToText ? 'needs the built sarvelin-invoke and pdftotext' : false }, () => {
  it('prints the instructor and the plate read from the school’s tables', async () => {
    const school = await registerSchool(`Școala Fișe ${Date.now().toString(36)}`);
    const client = newClient();
    await client.auth.signInWithPassword({ email: school.email, password: school.password });
    const created = await client.from('instructors').insert({
      school_id: school.schoolId, is_instructor: true, is_professor: false, first_name: 'Radu', last_name: 'Ștefănescu',
      license_number: 'CJ998877', license_issue_date: '2019-04-02', categories: ['B'], is_active: true
    }).select('*').single();
    assert.ifError(created.error);
    const vehicle = await client.from('vehicles').insert({
      school_id: school.schoolId, registration_number: 'M-AB-1234', year: 2022, category: 'B',
      insurance_expiry: '2099-01-01', itp_expiry: '2099-01-01', is_active: true, is_trailer: false
    }).select('*').single();
    assert.ifError(vehicle.error);

    // The records as the document request carries them, from the rows the backend answered.
    const row = created.data;
    const instructor = { name: `${row.first_name} ${row.last_name}`, license: row.license_number ?? '', license_date: row.license_issue_date ?? '' };
    const { data: schoolRow } = await client.from('schools').select('*').eq('id', school.schoolId).single();
    const request = JSON.parse(readFileSync(join(sourceDir, 'templates/demo/request.json'), 'utf8'));
    request.templatePath = '/templates/fisa-penalizare-examen.html';
    request.outputPath = 'Fisa_Penalizare-staff.pdf';
    request.school = { ...schoolRow, email: schoolRow.email ?? '' };
    request.instructor = instructor;
    request.vehicle = { registration_number: vehicle.data.registration_number };
    request.trailer = null;

    const scratch = mkdtempSync(join(tmpdir(), 'sarvelin-staff-doc-'));
    try {
      const env = { ...process.env, HOME: join(scratch, 'home'), XDG_DATA_HOME: join(scratch, 'data'), XDG_CONFIG_HOME: join(scratch, 'config') };
      const pdf = JSON.parse(execFileSync(invokeTool, ['--trusted', 'generate_document_pdf', JSON.stringify({ request })], { env, encoding: 'utf8' }));
      const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
      assert.match(text, /Radu Ștefănescu/);
      assert.match(text, /M-AB-1234/);
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  });
});
