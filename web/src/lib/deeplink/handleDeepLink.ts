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
