// A single-page application: pages render in the browser only.
export const ssr = false;
export const prerender = false;
export const trailingSlash = 'never';
