import adapter from '@sveltejs/adapter-static';

/** @type {import('@sveltejs/kit').Config} */
const config = {
  kit: {
    // Single-page build: every path that is no asset is answered with index.html.
    adapter: adapter({ pages: 'build', assets: 'build', fallback: 'index.html', strict: true }),
    paths: { base: '' },
    router: { type: 'pathname' },
    alias: { $lib: 'src/lib' }
  }
};

export default config;
