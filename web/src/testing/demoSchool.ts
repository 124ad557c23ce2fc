// Backend tests: the demo school loaded on the local backend and its administrator signed in
// through the interface's own client; answers the school's id.
import { execFileSync } from 'node:child_process';

export async function signInToDemoSchool(): Promise<string> {
  const script = new URL('../../../scripts/backend', import.meta.url).pathname;
  const output = execFileSync(script, ['demo'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const value = (key: string) => new RegExp(`^${key}=(.*)$`, 'm').exec(output)?.[1] ?? '';
  const { backendClient } = await import('$lib/session/backendClient');
  const signedIn = await backendClient.auth.signInWithPassword({ email: value('DEMO_LOGIN'), password: value('DEMO_PASSWORD') });
  if (signedIn.error) throw signedIn.error;
  const { data, error } = await backendClient.from('users').select('school_id').eq('auth_id', signedIn.data.user.id).single();
  if (error) throw error;
  return (data as { school_id: string }).school_id;
}

/**
 * The browser suite may be changing the demo school while a test compares a procedure's answer
 * with the pages' former reading of every row. The pair counts only when that reading came out
 * the same just before and just after the answer, so nothing changed in between; otherwise the
 * comparison runs again, up to a bound, and the last pair is answered whatever it holds.
 */
export async function answeredWhileUnchanged<Answer, Former>(
  answer: () => Promise<Answer>,
  former: () => Promise<Former>,
  attempts = 10
): Promise<{ answered: Answer; expected: Former }> {
  const { isDeepStrictEqual } = await import('node:util');
  let pair: { answered: Answer; expected: Former } | null = null;
  for (let attempt = 0; attempt < attempts; attempt += 1) {
    const before = await former();
    const answered = await answer();
    const after = await former();
    pair = { answered, expected: after };
    if (isDeepStrictEqual(before, after)) break;
  }
  return pair!;
}
