import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';

// The unit tests run on Romanian local time, clock changes included.
process.env.TZ = 'Europe/Bucharest';

export default defineConfig({
  plugins: [tailwindcss(), sveltekit()],
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node'
  }
});
