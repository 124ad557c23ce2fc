import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';

// The unit tests run on Romanian local time, clock changes included.
process.env.TZ = 'Europe/Bucharest';

// Build settings: the backend address and public key come from the environment of the build.
const settings = {
  backendUrl: process.env.PUBLIC_BACKEND_URL ?? '',
  backendAnonKey: process.env.PUBLIC_BACKEND_ANON_KEY ?? '',
  crispWebsiteId: process.env.PUBLIC_CRISP_WEBSITE_ID ?? '',
  crispHost: process.env.PUBLIC_CRISP_HOST ?? '',
  analyticsUrl: process.env.PUBLIC_ANALYTICS_URL ?? '',
  analyticsKey: process.env.PUBLIC_ANALYTICS_KEY ?? '',
  stagingProjectRef: process.env.PUBLIC_STAGING_PROJECT_REF ?? ''
};

export default defineConfig({
  plugins: [tailwindcss(), sveltekit()],
  define: { __SARVELIN_SETTINGS__: JSON.stringify(settings) },
  // A page's code is not listed for preloading in the loader that opens it: the list was worked
  // through again on every navigation, also when the code was long loaded (a few milliseconds
  // before the page's reads could start). Pages are preloaded on hover, and the desktop shell
  // answers the files from memory. Style sheets are still loaded before the page shows.
  build: { modulePreload: false },
  // The local backend answers pages on any loopback port: the next free one is taken.
  preview: { host: '127.0.0.1', port: 4173, strictPort: false },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node'
  }
});
