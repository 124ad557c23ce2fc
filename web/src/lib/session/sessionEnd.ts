// A session the backend refuses ends in the page at once: the stored session is dropped and the
// sign-in page opens with a notice saying why.
import { backendClient, dropLocalSession } from './backendClient';
import { onSessionRefused, type SessionRefusal } from './backendFetch';
import { readKey, removeKey, storageKeys, writeKey } from './storage';
import { leaveToSignIn } from './leaveToSignIn';
import { deactivatedAccountMessage, sessionExpiredMessage } from '$lib/helpers/errors';

let ending = false;
let checking = false;

function end(refusal: 'deactivated' | 'ended'): void {
  if (ending) return;
  ending = true;
  writeKey(storageKeys.signInNotice, refusal === 'deactivated' ? deactivatedAccountMessage : sessionExpiredMessage);
  dropLocalSession();
  removeKey(storageKeys.schoolId);
  removeKey(storageKeys.appUserId);
  removeKey(storageKeys.adminSelectedSchool);
  leaveToSignIn();
}

/** Asks the backend about the account; a deactivated one is reported by the answer itself. */
export function confirmAccount(): void {
  if (ending || checking) return;
  checking = true;
  backendClient.auth
    .getUser()
    .catch(() => undefined)
    .finally(() => (checking = false));
}

function handle(refusal: SessionRefusal): void {
  // Only the dashboard holds a session to end. The pages outside it (a reset or confirmation
  // link's page ends its own short session once its work is done) are left as they are: a late
  // answer to a request of that session must not replace "done" with the sign-in page.
  if (typeof window !== 'undefined' && !window.location.pathname.startsWith('/dashboard')) return;
  if (refusal === 'check') confirmAccount();
  else end(refusal);
}

export function endSessionOnRefusal(): void {
  onSessionRefused(handle);
}

/** The notice of an ended session, once: reading it removes it. */
export function takeSignInNotice(): string {
  const notice = readKey(storageKeys.signInNotice) ?? '';
  if (notice) removeKey(storageKeys.signInNotice);
  return notice;
}
