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
