// What the deep-link handler does with one event of the desktop shell.
import { debug, error as logError } from '$lib/helpers/logger';
import { deepLinkTarget } from './deepLinkTarget';

export const DEEP_LINK_EVENT = 'deep-link://new-url';

/** Acts on the first URL of the event's payload; an empty or missing payload is ignored. */
export function handleDeepLinkPayload(payload: unknown, navigate: (path: string) => void): void {
  if (!Array.isArray(payload) || payload.length === 0 || typeof payload[0] !== 'string') return;
  const link = payload[0];
  debug('Deep link received:', link);
  let action;
  try {
    action = deepLinkTarget(link);
  } catch (cause) {
    logError('Error parsing deep link:', cause);
    return;
  }
  if (action.kind === 'ignore') return;
  if (action.kind === 'unknown') console.warn('Unknown deep link path:', action.key);
  navigate(action.path);
}

// A link that arrives while the page cannot act on it (the start page is about to be replaced,
// or the dashboard still waits for the sign-in) is held in the session's storage, which outlives
// the page loads in between, and delivered once when a page that handles it is up.
const pendingKey = 'pending_deep_link';

export function holdDeepLink(path: string): void {
  try {
    sessionStorage.setItem(pendingKey, path);
  } catch {
    // no storage: the link is lost with this page
  }
}

/** The held link's path when the current page can take it (and it is then no longer held). */
export function takeHeldDeepLink(currentPath: string, signedIn: boolean): string | null {
  let path: string | null = null;
  try {
    path = sessionStorage.getItem(pendingKey);
  } catch {
    return null;
  }
  if (!path || currentPath === '/') return null;
  if (path.startsWith('/dashboard') && (!signedIn || !currentPath.startsWith('/dashboard'))) return null;
  sessionStorage.removeItem(pendingKey);
  return path;
}
