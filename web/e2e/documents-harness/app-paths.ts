// The interface is served from the root: no base path.
export const base = '';
export const assets = '';
