// Runs the reports benchmark with the web interface's own modules and the real supabase-js.
import { fileURLToPath } from 'node:url';

const web = fileURLToPath(new URL('../../web', import.meta.url));
const settings = {
  backendUrl: process.env.PUBLIC_BACKEND_URL ?? '',
  backendAnonKey: process.env.PUBLIC_BACKEND_ANON_KEY ?? '',
  crispWebsiteId: '',
  crispHost: ''
};

// A plain object: this folder has no packages of its own to import vitest's helpers from.
export default {
  root: web,
  define: { __SARVELIN_SETTINGS__: JSON.stringify(settings) },
  resolve: { alias: { $lib: `${web}/src/lib` } },
  test: {
    include: [fileURLToPath(new URL('./reports.measure.ts', import.meta.url))],
    environment: 'node',
    testTimeout: 1_800_000,
    fileParallelism: false
  }
};
