// The home page's data against the real local backend (skipped without one).
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { anonKey as testAnonKey, backendUrl as testBackendUrl, registerSignedInSchool as registerTestSchool } from '../../testing/signedInSchool';

/** The backend paths the interface's client asks for while `run` runs, in order. */
async function requestedPaths(run: () => Promise<unknown>): Promise<string[]> {
  const requests = vi.spyOn(globalThis, 'fetch');
  try {
    await run();
    return requests.mock.calls.map(([url]) => new URL(String(url instanceof Request ? url.url : url)).pathname);
  } finally {
    requests.mockRestore();
  }
}

describe.skipIf(!testBackendUrl || !testAnonKey)('home page data against the local backend', () => {
  let school: Awaited<ReturnType<typeof registerTestSchool>>;

  beforeAll(async () => {
    school = await registerTestSchool(`Școala Acasă ${Date.now().toString(36)}`);
    const { authStore } = await import('$lib/session/authStore');
    await authStore.signIn(school.email, school.password);
  }, 60_000);

  it('answers zeros and no students for a new school', async () => {
    const { getDashboardData, invalidateDashboardCache } = await import('./dashboard');
    invalidateDashboardCache();
    expect(await getDashboardData(school.schoolId)).toEqual({
      stats: { totalStudents: 0, activeStudents: 0, overduePayments: 0 },
      recentStudents: [],
      incomplete: false
    });
  }, 60_000);

  it('reads once per 5 minutes, again after invalidation, refreshing the instalment statuses first', async () => {
    const { getDashboardData, invalidateDashboardCache } = await import('./dashboard');
    invalidateDashboardCache();
    const { error } = await school.client.from('students').insert([
      { school_id: school.schoolId, first_name: 'Ana', last_name: 'Întâi', status: 'active' },
      { school_id: school.schoolId, first_name: 'Bogdan', last_name: 'Doi', status: 'pending' }
    ]);
    if (error) throw error;

    const first = await requestedPaths(() => getDashboardData(school.schoolId));
    expect(first[0]).toBe('/rest/v1/rpc/refresh_payment_schedule_statuses');
    expect(first.slice(1).sort()).toEqual(
      ['/rest/v1/rpc/get_school_payment_totals', '/rest/v1/students', '/rest/v1/students', '/rest/v1/students'].sort()
    );
    const data = await getDashboardData(school.schoolId);
    expect(data.stats).toEqual({ totalStudents: 2, activeStudents: 1, overduePayments: 0 });
    expect(data.recentStudents.map((s) => s.first_name).sort()).toEqual(['Ana', 'Bogdan']);

    expect(await requestedPaths(() => getDashboardData(school.schoolId))).toEqual([]);
    invalidateDashboardCache();
    expect((await requestedPaths(() => getDashboardData(school.schoolId)))[0]).toBe('/rest/v1/rpc/refresh_payment_schedule_statuses');
  }, 60_000);

  it('keeps no answer with a failed read, and says it is incomplete', async () => {
    const { getDashboardData, invalidateDashboardCache } = await import('./dashboard');
    invalidateDashboardCache();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    // An id that is no uuid fails every read: the figures stand at 0, and nothing is kept.
    const answer = await getDashboardData('not-a-uuid');
    expect(answer.incomplete).toBe(true);
    expect(answer.stats.totalStudents).toBe(0);
    const again = await requestedPaths(() => getDashboardData('not-a-uuid'));
    expect(again.length).toBeGreaterThan(0);
    vi.restoreAllMocks();
  }, 60_000);

  it('says it is incomplete when only the payment totals fail, so no debt reads as 0 owed', async () => {
    const { getDashboardData, invalidateDashboardCache } = await import('./dashboard');
    invalidateDashboardCache();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    // Another school's id: the counts answer 0 under the row rules, the totals are refused.
    const answer = await getDashboardData(crypto.randomUUID());
    expect(answer.stats).toEqual({ totalStudents: 0, activeStudents: 0, overduePayments: 0 });
    expect(answer.incomplete).toBe(true);
    vi.restoreAllMocks();
  }, 60_000);
});
