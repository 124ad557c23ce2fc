// Every request of the backend client goes through here: it gets a time limit, and an answer
// that refuses the signed-in session is reported once, so the page can end that session.

/** How long an ordinary request may take before it counts as a lost connection. */
export const REQUEST_TIME_LIMIT_MS = 15_000;
/** File uploads carry more bytes over possibly slow lines. */
export const UPLOAD_TIME_LIMIT_MS = 120_000;

/**
 * What an answer says of the held session: the account was deactivated, the session ended, or
 * a refused write that may come from a deactivated account (whose reads come back empty).
 */
export type SessionRefusal = 'deactivated' | 'ended' | 'check';

type RefusalListener = (refusal: SessionRefusal) => void;
let listener: RefusalListener | null = null;

/** The one listener told about a refused session (the session's end). */
export function onSessionRefused(handler: RefusalListener): void {
  listener = handler;
}

function timeLimitFor(url: string, method: string): number {
  return url.includes('/storage/v1/object/') && method !== 'GET' ? UPLOAD_TIME_LIMIT_MS : REQUEST_TIME_LIMIT_MS;
}

function bearerOf(headers: Headers): string {
  return (headers.get('authorization') ?? '').replace(/^bearer\s+/i, '');
}

// Refusals of the authentication service that mean the held session is gone.
const endedSessionCodes = new Set(['session_not_found', 'refresh_token_not_found', 'refresh_token_already_used', 'user_not_found', 'bad_jwt']);

async function refusalOf(url: string, headers: Headers, response: Response): Promise<SessionRefusal | null> {
  if (response.ok || response.status < 400 || response.status >= 500) return null;
  const refresh = url.includes('/auth/v1/token') && url.includes('grant_type=refresh_token');
  const token = bearerOf(headers);
  // A request without a user's token (signing in, the public key alone) refuses no session.
  const userRequest = token !== '' && token !== headers.get('apikey');
  if (!refresh && !userRequest) return null;
  let code = '';
  try {
    const body = (await response.clone().json()) as { error_code?: unknown; code?: unknown };
    code = String(body.error_code ?? body.code ?? '');
  } catch {
    // not JSON: the status decides
  }
  if (code === 'user_banned') return 'deactivated';
  if (response.status === 401 || endedSessionCodes.has(code)) return 'ended';
  if (response.status === 403 && url.includes('/rest/v1/')) return 'check';
  return null;
}

/** Whether an error is this module's lost-connection failure (no answer in time). */
export function timedOut(error: unknown): boolean {
  return error instanceof TypeError && error.message.startsWith('Failed to fetch: no answer');
}

export async function backendFetch(input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> {
  const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
  const method = (init.method ?? (input instanceof Request ? input.method : 'GET')).toUpperCase();
  const limit = timeLimitFor(url, method);
  const timer = new AbortController();
  const handle = setTimeout(() => timer.abort(), limit);
  const signal = init.signal ? AbortSignal.any([init.signal, timer.signal]) : timer.signal;
  let response: Response;
  try {
    response = await fetch(input, { ...init, signal });
  } catch (cause) {
    // Reads as a lost connection everywhere errors are shown; the caller's own abort stays one.
    // Marked as an abort so that the client does not wait the time limit out again in retries.
    if (timer.signal.aborted && !init.signal?.aborted) {
      throw Object.assign(new TypeError(`Failed to fetch: no answer within ${limit / 1000} s`), { code: 'ABORT_ERR' });
    }
    throw cause;
  } finally {
    clearTimeout(handle);
  }
  const refusal = await refusalOf(url, new Headers(init.headers ?? (input instanceof Request ? input.headers : undefined)), response);
  if (refusal && listener) listener(refusal);
  return response;
}
