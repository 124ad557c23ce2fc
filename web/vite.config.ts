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
  // The local backend answers pages on any loopback port: the next free one is taken.
  preview: { host: '127.0.0.1', port: 4173, strictPort: false },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node'
  }
});
