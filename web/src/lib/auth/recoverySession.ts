// How the password-reset page gets its session: tokens that came with the link (in the URL
// fragment, or a recovery token handed over by the desktop program's link), else a session
// that already exists. The link's tokens come first, so that a link opened while another
// account is signed in changes the password of the account the link was sent to.
import { backendClient } from '$lib/session/backendClient';
import { error as logError } from '$lib/helpers/logger';

export async function establishRecoverySession(url: URL): Promise<boolean> {
  const fragment = new URLSearchParams(url.hash.replace(/^#/, ''));
  const accessToken = fragment.get('access_token');
  if (accessToken) {
    const { error } = await backendClient.auth.setSession({
      access_token: accessToken,
      refresh_token: fragment.get('refresh_token') ?? ''
    });
    if (error) {
      logError('Invalid token:', error);
      return false;
    }
    return true;
  }

  const tokenHash = url.searchParams.get('token_hash');
  if (tokenHash) {
    const { data: verified, error } = await backendClient.auth.verifyOtp({ token_hash: tokenHash, type: 'recovery' });
    if (error || !verified.session) {
      logError('Invalid token:', error);
      return false;
    }
    return true;
  }

  const { data } = await backendClient.auth.getSession();
  return !!data.session;
}

/**
 * Takes the link's tokens out of the address bar and its history entry, keeping the page: they
 * are read once from the URL the page was opened with.
 */
export function removeTokensFromAddress(url: URL): void {
  const clean = new URL(url.href);
  clean.hash = '';
  for (const key of ['token', 'token_hash', 'type', 'code']) clean.searchParams.delete(key);
  // The router's own entry state is kept; the page is opened before the router has finished
  // starting, so its shallow-routing helper is not available yet.
  if (clean.href !== url.href) history.replaceState(history.state, '', clean.href);
}
