// A small static server for the built interface: files from the build folder, and the
// entry page for every other path (the single-page fallback). Loopback only.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8'
};

export function serveBuild(buildDir, port, host = '127.0.0.1') {
  const root = resolve(buildDir);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url ?? '/', 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    let file = normalize(join(root, path));
    if (!file.startsWith(root + sep) && file !== root) file = join(root, 'index.html');
    let stats = null;
    try {
      stats = statSync(file);
    } catch {
      stats = null;
    }
    const found = stats?.isFile() ?? false;
    if (!found) file = join(root, 'index.html');
    // As the desktop shell answers them: the build's hashed files never change under their name,
    // so the browser keeps them; everything else is asked for again.
    const immutable = found && path.startsWith('/_app/immutable/');
    res.writeHead(200, {
      'content-type': types[extname(file)] ?? 'application/octet-stream',
      'cache-control': immutable ? 'public, max-age=31536000, immutable' : 'no-store'
    });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolveListen, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolveListen(server));
  });
}

// Run directly: node scripts/serve.mjs BUILD_DIR [PORT]; port 0 (the default) takes a free one,
// printed on the first line, so that runs sharing a machine never collide.
if (import.meta.url === `file://${process.argv[1]}`) {
  const [buildDir = 'build', port = '0'] = process.argv.slice(2);
  const server = await serveBuild(buildDir, Number(port));
  console.log(`Serving ${buildDir} at http://127.0.0.1:${server.address().port}`);
}
