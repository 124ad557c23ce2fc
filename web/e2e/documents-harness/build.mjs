// Builds the harness page with the templates and fonts beside it; answers the folder.
import { cpSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const webDir = fileURLToPath(new URL('../..', import.meta.url));

export async function buildHarness(outDir = mkdtempSync(join(tmpdir(), 'sarvelin-documents-'))) {
  await build({ configFile: fileURLToPath(new URL('./vite.config.mjs', import.meta.url)), build: { outDir } });
  cpSync(join(webDir, '..', 'templates'), join(outDir, 'templates'), {
    recursive: true,
    filter: (path) => !path.includes(`${join('templates', 'demo')}`)
  });
  cpSync(join(webDir, 'static', 'fonts'), join(outDir, 'fonts'), { recursive: true });
  return outDir;
}
