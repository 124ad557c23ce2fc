// The shared logger: debug, log and warn stay silent; error and info reach the console.
/* eslint-disable no-console */
const silent = (..._args: unknown[]): void => {};

export const log = silent;
export const warn = silent;
export const debug = silent;
export const error = (...args: unknown[]): void => console.error(...args);
export const info = (...args: unknown[]): void => console.info(...args);

export const logger = { log, warn, debug, error, info };
