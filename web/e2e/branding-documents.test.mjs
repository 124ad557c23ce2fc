// End to end: branding images uploaded on the settings page reach a generated contract through
// the native image cache (the real dispatcher, run by the built command-line tool).
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { baseUrl, newClient, registerSchool } from './backend.mjs';
import { openPage, signIn } from './session.mjs';

const sourceDir = fileURLToPath(new URL('../../', import.meta.url));
const buildDir = process.env.SARVELIN_BUILD_DIR || join(sourceDir, 'build');
const invokeTool = join(buildDir, 'sarvelin-invoke');
const demo = join(sourceDir, 'templates/demo');
const hasPdfImages = (() => {
  try {
    execFileSync('pdfimages', ['-v'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

function invoke(env, command, args, trusted = false) {
  const argv = trusted ? ['--trusted', command, JSON.stringify(args)] : [command, JSON.stringify(args)];
  return JSON.parse(execFileSync(invokeTool, argv, { env, encoding: 'utf8' }));
}

describe('branding images in documents', { skip: !existsSync(invokeTool) || !hasPdfImages ? 'needs the built sarvelin-invoke and pdfimages' : false }, () => {
  it('puts the uploaded logo and stamp into a generated contract', async () => {
    const school = await registerSchool(`Școala Documente ${Date.now().toString(36)}`);
    const { page, close } = await openPage();
    try {
      await signIn(page, school.email, school.password);
      await page.goto(`${baseUrl}/dashboard/settings`);
      for (const [key, label, file] of [
        ['logo', 'Logo Școală', 'logo.png'],
        ['stamp', 'Ștampilă Școală', 'stamp.png']
      ]) {
        const slot = page.getByTestId(`branding-${key}`);
        await slot.getByLabel(label).setInputFiles(join(demo, file));
        await slot.getByText('Salvat').waitFor();
      }
    } finally {
      await close();
    }

    // The stored addresses, read back from the backend the way the document service does.
    const client = newClient();
    await client.auth.signInWithPassword({ email: school.email, password: school.password });
    const { data: row, error } = await client.from('schools').select('*').eq('id', school.schoolId).single();
    assert.ifError(error);
    assert.ok(row.logo_url && row.school_stamp_url);

    const scratch = mkdtempSync(join(tmpdir(), 'sarvelin-branding-'));
    try {
      const env = {
        ...process.env,
        HOME: join(scratch, 'home'),
        XDG_DATA_HOME: join(scratch, 'data'),
        XDG_CONFIG_HOME: join(scratch, 'config'),
        SARVELIN_EXTRA_CA_FILE: process.env.BACKEND_CA ?? process.env.NODE_EXTRA_CA_CERTS
      };
      const cached = invoke(env, 'cache_school_images', {
        schoolId: school.schoolId,
        logoUrl: row.logo_url,
        directorSignatureUrl: row.director_signature_url,
        managerSignatureUrl: row.manager_signature_url,
        secretarySignatureUrl: row.secretary_signature_url,
        stampUrl: row.school_stamp_url
      });
      assert.ok(cached.logo_path?.endsWith(`image_cache/${school.schoolId}/logo.png`), JSON.stringify(cached));
      assert.ok(cached.stamp_path?.endsWith(`image_cache/${school.schoolId}/stamp.png`), JSON.stringify(cached));
      assert.equal(cached.director_signature_path, null);
      // What was cached is what the page stored: the logo redrawn at 300 × 300, the stamp at 150 × 150.
      const logo = readFileSync(cached.logo_path);
      assert.deepEqual([logo.readUInt32BE(16), logo.readUInt32BE(20)], [300, 300]);

      const request = JSON.parse(readFileSync(join(demo, 'request.json'), 'utf8'));
      request.templatePath = '/templates/contract-ore-suplimentare.html';
      request.outputPath = 'Contract_Ore_Suplimentare-branding.pdf';
      request.school = { ...request.school, logo_cached_path: cached.logo_path, stamp_cached_path: cached.stamp_path };
      const pdf = invoke(env, 'generate_document_pdf', { request }, true);
      const images = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' })
        .split('\n')
        .slice(2)
        .map((line) => line.trim().split(/\s+/))
        .filter((columns) => columns[2] === 'image')
        .map((columns) => columns.slice(3, 5).map(Number));
      // The logo (300 × 300) and the stamp (150 × 150), and no other picture.
      assert.deepEqual(images.sort((a, b) => b[0] - a[0]), [
        [300, 300],
        [150, 150]
      ]);
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  });
});
