// A page that behaves as inside the desktop window for the PDF command: a stand-in bridge hands
// `generate_pdf_from_html` to the real native command through the window's command tool, with
// its Downloads and opener under a scratch folder; every other command is refused as outside
// the window.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

/** The desktop window's command tool, when it is built: it runs a command as the window would. */
export const nativeInvoke =
  process.env.SARVELIN_BUILD_DIR && existsSync(join(process.env.SARVELIN_BUILD_DIR, 'sarvelin-invoke'))
    ? join(process.env.SARVELIN_BUILD_DIR, 'sarvelin-invoke')
    : null;

/** Installs the stand-in bridge on the page (before it loads); the PDFs land in `work`/home/Downloads. */
export async function useNativeConverter(page, work) {
  if (!nativeInvoke) return;
  const home = join(work, 'home');
  mkdirSync(join(home, 'Downloads'), { recursive: true });
  mkdirSync(join(work, 'bin'), { recursive: true });
  writeFileSync(join(work, 'bin', 'xdg-open'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(work, 'data'), XDG_CONFIG_HOME: join(work, 'config'),
    XDG_DOWNLOAD_DIR: join(home, 'Downloads'), PATH: `${join(work, 'bin')}:${process.env.PATH}` };
  await page.exposeFunction('__testNativeInvoke', (cmd, args) => {
    if (cmd !== 'generate_pdf_from_html') throw new Error(`${cmd} is not available in this test`);
    return JSON.parse(execFileSync(nativeInvoke, [cmd, JSON.stringify(args)], { encoding: 'utf8', env }));
  });
  await page.addInitScript(() => {
    window.__SARVELIN_IPC__ = {
      invoke: (cmd, args) => window.__testNativeInvoke(cmd, args ?? {}),
      listen: async () => () => {}
    };
  });
}
