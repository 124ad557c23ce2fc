// Which school and which application user an authentication account belongs to, and the
// account's whole users row as the dashboard frame shows it: one read answers both.
import { backendClient } from './backendClient';

export interface AppUserLookup {
  schoolId: string | null;
  appUserId: string | null;
}

/** The answer of a read of the account's users row: the row (null when there is none) or the backend's error. */
export interface OwnUserRowAnswer {
  data: Record<string, unknown> | null;
  error: { code?: string; message: string } | null;
}

const LOOKUP_TIMEOUT_MS = 5000;
/** How long after its answer the page's first read of the row still stands for the dashboard frame's start. */
const START_READ_KEPT_MS = 2000;

const ownRowColumns = 'id, is_super_admin, school_id, email, first_name, last_name, roles(name, is_admin), schools(name)';

// A page load asks several times at once (the start-up and each session notification):
// callers that come while a read of the same account is under way share it.
const running = new Map<string, Promise<OwnUserRowAnswer>>();
// The page's first read, kept for the dashboard frame, which starts once the page is drawn: by
// then the read begun at start-up has usually answered, and asking again would hold the page's
// own reads back by another request.
interface StartRead {
  authId: string;
  answer: Promise<OwnUserRowAnswer>;
  answeredAt: number | null;
}
let startRead: StartRead | null = null;
let startReadTaken = false;

/** One read of the account's users row (not deleted): the backend's answer. */
function askOwnUserRow(authId: string): Promise<OwnUserRowAnswer> {
  return Promise.resolve(backendClient.from('users').select(ownRowColumns).eq('auth_id', authId).is('deleted_at', null).maybeSingle()).then(
    ({ data, error }) => ({ data: (data as Record<string, unknown> | null) ?? null, error }) as OwnUserRowAnswer
  );
}

/** The account's users row, the read under way for the same account shared; the page's first read is kept for the dashboard frame. */
function readOwnUserRow(authId: string): Promise<OwnUserRowAnswer> {
  const shared = running.get(authId);
  if (shared) return shared;
  const read = askOwnUserRow(authId).finally(() => running.delete(authId));
  running.set(authId, read);
  if (!startRead && !startReadTaken) {
    const kept: StartRead = { authId, answer: read, answeredAt: null };
    startRead = kept;
    read.then(
      () => (kept.answeredAt = performance.now()),
      () => (kept.answeredAt = performance.now())
    );
  }
  return read;
}

/**
 * The dashboard frame's read of the account's row: the page's first read when it was of this
 * account and is still under way or answered moments ago (taken once, at the frame's start);
 * else, as when the frame tries again, a read of its own that waits for no earlier one.
 */
export function readOwnUserRowForStart(authId: string): Promise<OwnUserRowAnswer> {
  const kept = startRead;
  startRead = null;
  startReadTaken = true;
  const fresh = kept?.answeredAt == null || performance.now() - kept.answeredAt <= START_READ_KEPT_MS;
  if (kept && kept.authId === authId && fresh) return kept.answer;
  return askOwnUserRow(authId);
}

/** Reads the users row of an authentication account, giving up after five seconds. */
export async function lookupAppUser(authId: string): Promise<AppUserLookup> {
  const none: AppUserLookup = { schoolId: null, appUserId: null };
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), LOOKUP_TIMEOUT_MS);
  });
  try {
    const answer = await Promise.race([readOwnUserRow(authId), timeout]);
    if (!answer || answer.error || !answer.data) return none;
    const row = answer.data as { id?: unknown; school_id?: unknown };
    return {
      schoolId: typeof row.school_id === 'string' ? row.school_id : null,
      appUserId: typeof row.id === 'string' ? row.id : null
    };
  } catch {
    return none;
  } finally {
    clearTimeout(timer);
  }
}
