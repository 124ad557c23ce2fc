// Copies the document templates of the repository into the static assets,
// so that the build serves them under /templates/.
import { cpSync, existsSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const source = join(webDir, '..', 'templates');
const target = join(webDir, 'static', 'templates');

rmSync(target, { recursive: true, force: true });
mkdirSync(target, { recursive: true });
let copied = 0;
if (existsSync(source)) {
  for (const name of readdirSync(source)) {
    if (!name.endsWith('.html')) continue;
    cpSync(join(source, name), join(target, name));
    copied += 1;
  }
}
console.log(`templates: ${copied} copied`);
