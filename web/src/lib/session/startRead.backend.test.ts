// The users row at the start of a page against the real local backend (skipped without one): the
// sign-in state's look-up and the dashboard frame's start are answered by one read, and the
// frame's later reads (trying again) wait for no earlier one.
import { describe, expect, it, vi } from 'vitest';
import { anonKey, backendUrl, registerSchool } from '../../testing/registerSchool';

describe.skipIf(!backendUrl || !anonKey)('the users row at the start of a page', () => {
  it('is read once for the look-up and the frame’s start, and afresh when the frame tries again', async () => {
    const own = await registerSchool(`Școala Start ${Date.now().toString(36)}`);
    // The sign-in state is not loaded here: its own start-up would make the first read.
    const { backendClient } = await import('./backendClient');
    const { lookupAppUser, readOwnUserRowForStart } = await import('./lookupAppUser');
    const { data: signedIn, error } = await backendClient.auth.signInWithPassword({ email: own.email, password: own.password });
    expect(error).toBeNull();
    const authId = signedIn.user!.id;

    const requests = vi.spyOn(globalThis, 'fetch');
    const usersReads = () => requests.mock.calls.filter(([url]) => String(url).includes('/rest/v1/users?')).length;
    try {
      const lookup = lookupAppUser(authId);
      const start = await readOwnUserRowForStart(authId);
      expect(await lookup).toEqual({ schoolId: own.schoolId, appUserId: start.data?.id });
      expect(start.error).toBeNull();
      expect(start.data).toMatchObject({ school_id: own.schoolId, email: own.email, is_super_admin: false });
      expect(usersReads()).toBe(1);

      // Trying again reads anew, even while a look-up of the same account is under way.
      const later = lookupAppUser(authId);
      const again = await readOwnUserRowForStart(authId);
      await later;
      expect(again.data).toEqual(start.data);
      expect(usersReads()).toBe(3);
    } finally {
      requests.mockRestore();
    }
  }, 60_000);
});
