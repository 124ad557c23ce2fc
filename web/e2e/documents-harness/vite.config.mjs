// Builds the document service into a page of its own (see harness.ts).
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));

export default defineConfig({
  root: here('.'),
  logLevel: 'warn',
  resolve: {
    alias: {
      $lib: here('../../src/lib'),
      '$app/paths': here('./app-paths.ts')
    }
  },
  define: { __SARVELIN_SETTINGS__: JSON.stringify({}) },
  build: { emptyOutDir: true, sourcemap: false }
});
