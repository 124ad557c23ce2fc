// Builds the harness page with the templates and fonts beside it; answers the folder.
import { cpSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const webDir = fileURLToPath(new URL('../..', import.meta.url));

export async function buildHarness(outDir = mkdtempSync(join(tmpdir(), 'sarvelin-documents-')), { templates = true } = {}) {
  await build({ configFile: fileURLToPath(new URL('./vite.config.mjs', import.meta.url)), build: { outDir } });
  if (templates) {
    cpSync(join(webDir, '..', 'templates'), join(outDir, 'templates'), {
      recursive: true,
      filter: (path) => !path.includes(join('templates', 'demo'))
    });
  }
  cpSync(join(webDir, 'static', 'fonts'), join(outDir, 'fonts'), { recursive: true });
  cpSync(join(webDir, '..', 'templates', 'demo', 'request.json'), join(outDir, 'demo-request.json'));
  return outDir;
}

// Run directly: node build.mjs OUT_DIR [--no-templates] (the window build embeds the
// templates itself, from the repository's folder).
if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const [outDir, flag] = process.argv.slice(2);
  if (!outDir) {
    console.error('usage: node build.mjs OUT_DIR [--no-templates]');
    process.exit(2);
  }
  await buildHarness(outDir, { templates: flag !== '--no-templates' });
}
