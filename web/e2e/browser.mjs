// Debian's Chromium driven by playwright-core, with a fresh profile for every launch.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect } from 'node:tls';
import { createHash, X509Certificate } from 'node:crypto';
import { chromium } from 'playwright-core';

export const executablePath = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

/** Base64 SHA-256 of the public key of the certificate a TLS server presents. */
export function serverKeyHash(url) {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = connect({ host: hostname, port: Number(port || 443), servername: hostname, rejectUnauthorized: false }, () => {
      const raw = socket.getPeerCertificate(false)?.raw;
      socket.end();
      if (!raw) return reject(new Error(`No certificate from ${url}`));
      const spki = new X509Certificate(raw).publicKey.export({ type: 'spki', format: 'der' });
      resolve(createHash('sha256').update(spki).digest('base64'));
    });
    socket.on('error', reject);
  });
}

/**
 * Starts Chromium headless with a fresh profile. Certificate errors are ignored only for
 * the key of the local backend's certificate (when a backend address is given).
 */
export async function launchBrowser({ backendUrl } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'sarvelin-chromium-'));
  const args = [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync'
  ];
  if (backendUrl && new URL(backendUrl).protocol === 'https:') {
    args.push(`--ignore-certificate-errors-spki-list=${await serverKeyHash(backendUrl)}`);
  }
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args,
    viewport: { width: 1280, height: 800 },
    locale: 'ro-RO',
    timezoneId: 'Europe/Bucharest'
  });
  const close = async () => {
    await context.close().catch(() => undefined);
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}
