// How the password-reset page gets its session: one already there, tokens in the URL
// fragment, or a recovery token handed over by the desktop program's link.
import { backendClient } from '$lib/session/backendClient';
import { error as logError } from '$lib/helpers/logger';

export async function establishRecoverySession(url: URL): Promise<boolean> {
  const { data } = await backendClient.auth.getSession();
  if (data.session) return true;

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
  return false;
}
