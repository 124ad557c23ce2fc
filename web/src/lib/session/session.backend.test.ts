// The session helpers against the real local backend (skipped when none was named at build time).
import { afterAll, describe, expect, it, vi } from 'vitest';
import { anonKey, backendUrl, registerSchool } from '../../testing/registerSchool';

describe.skipIf(!backendUrl || !anonKey)('session helpers against the local backend', () => {
  afterAll(() => vi.restoreAllMocks());

  it('finds the school and actor, writes audit records and pages through them', async () => {
    const own = await registerSchool(`Școala Unit ${Date.now().toString(36)}`);
    const foreign = await registerSchool(`Școala Străină ${Date.now().toString(36)}`);
    const { authStore } = await import('./authStore');
    const { getCurrentAppUserId, getCurrentSchoolId } = await import('./appUser');
    const { writeAuditLog } = await import('./audit');
    const { backendClient } = await import('./backendClient');
    const { fetchAllPages } = await import('$lib/services/paging');

    await authStore.signIn(own.email, own.password);
    expect(await getCurrentSchoolId()).toBe(own.schoolId);
    const actorId = await getCurrentAppUserId();
    expect(actorId).toMatch(/^[0-9a-f-]{36}$/);

    // Lookups of one account made while its read runs share that read; a later one reads afresh.
    const { lookupAppUser } = await import('./lookupAppUser');
    const { data: signedIn } = await backendClient.auth.getUser();
    const requests = vi.spyOn(globalThis, 'fetch');
    const usersReads = () => requests.mock.calls.filter(([url]) => String(url).includes('/rest/v1/users?')).length;
    const answers = await Promise.all([1, 2, 3].map(() => lookupAppUser(signedIn.user!.id)));
    expect(answers).toEqual([1, 2, 3].map(() => ({ schoolId: own.schoolId, appUserId: actorId })));
    expect(usersReads()).toBe(1);
    await lookupAppUser(signedIn.user!.id);
    expect(usersReads()).toBe(2);
    requests.mockRestore();

    for (const name of ['A', 'B', 'C']) {
      await writeAuditLog(own.schoolId, actorId, 'schools', own.schoolId, 'update', {}, { name });
    }
    const rows = await fetchAllPages<{ old_values: unknown; new_values: { name: string }; user_id: string }>(
      (from, to) =>
        backendClient
          .from('audit_logs')
          .select('id, old_values, new_values, user_id')
          .eq('school_id', own.schoolId)
          .eq('table_name', 'schools')
          .order('id')
          .range(from, to),
      2
    );
    expect(rows.map((row) => row.new_values.name).sort()).toEqual(['A', 'B', 'C']);
    expect(rows.every((row) => row.old_values === null && row.user_id === actorId)).toBe(true);

    // Refused by the backend (another school): logged, never thrown.
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(writeAuditLog(foreign.schoolId, actorId, 'schools', foreign.schoolId, 'update', null, { x: 1 })).resolves.toBeUndefined();
    expect(logged.mock.calls.some((call) => call[0] === '[audit] failed to write audit log' && call[1] === 'schools' && call[2] === 'update')).toBe(true);
  }, 60_000);

  it('signs up a school with its administrator and sends empty optional fields as null', async () => {
    const { authStore } = await import('./authStore');
    const { backendClient } = await import('./backendClient');
    const email = `signup.${Date.now().toString(36)}@e2e.sarvelin.test`;
    // The e-mail links lead back to the page's own origin.
    vi.stubGlobal('window', { location: { origin: 'http://127.0.0.1:4173' } });
    const requests = vi.spyOn(globalThis, 'fetch');
    const { schoolId, user } = await authStore.signUp(
      { name: 'Școala Semnare', cui: '', reg_com: '', address: 'Str. 2', city: 'Iași', county: 'Iași', phone: '+40712345678', email: `s.${email}` },
      { email, password: 'Parola123', first_name: 'Maria', last_name: 'Pop', phone: '' }
    );
    expect(user.email).toBe(email);
    const call = requests.mock.calls.find(([url]) => String(url).endsWith('/rpc/signup_school_and_admin'));
    const sent = JSON.parse(String(call?.[1]?.body));
    expect([sent.school_cui, sent.school_reg_com, sent.admin_phone]).toEqual([null, null, null]);
    requests.mockRestore();
    const { data, error } = await backendClient.from('schools').select('name').eq('id', schoolId).single();
    expect(error).toBeNull();
    expect(data?.name).toBe('Școala Semnare');
    const again = authStore.signUp(
      { name: 'Dublură', address: 'x', city: 'x', county: 'Iași', phone: '+40712345678', email: `d.${email}` },
      { email, password: 'Parola123', first_name: 'Maria', last_name: 'Pop' }
    );
    await expect(again).rejects.toMatchObject({ code: expect.stringMatching(/^(user_already_exists|over_request_rate_limit|over_email_send_rate_limit)$/) });
    vi.unstubAllGlobals();
  }, 60_000);

  it('lets a newcomer whose school step failed finish with the same password, and no one else', async () => {
    const { authStore } = await import('./authStore');
    const { backendClient } = await import('./backendClient');
    vi.stubGlobal('window', { location: { origin: 'http://127.0.0.1:4173' } });
    const email = `resume.${Date.now().toString(36)}@e2e.sarvelin.test`;
    const school = { name: 'Școala Reluată', address: 'Str. 3', city: 'Cluj-Napoca', county: 'Cluj', phone: '+40712345678', email: `s.${email}` };
    const admin = { email, password: 'Parola123', first_name: 'Dan', last_name: 'Pop' };
    // The school step fails after the account was made.
    await expect(authStore.signUp({ ...school, name: ' ' }, admin)).rejects.toThrow(/^Eroare la crearea școlii: /);
    await backendClient.auth.signOut({ scope: 'local' });
    // So does one whose town is longer than the documents hold, refused by the database in Romanian.
    await expect(authStore.signUp({ ...school, city: 'Ț'.repeat(61) }, admin)).rejects.toThrow(/^Eroare la crearea școlii: Text prea lung$/);
    await backendClient.auth.signOut({ scope: 'local' });

    // Someone else with the address but another password is refused, and signed in nowhere.
    await expect(authStore.signUp(school, { ...admin, password: 'AltaParola9' })).rejects.toMatchObject({ code: 'user_already_exists' });
    expect((await backendClient.auth.getSession()).data.session).toBeNull();

    const { schoolId, user } = await authStore.signUp(school, admin);
    expect(user.email).toBe(email);
    const { data } = await backendClient.from('schools').select('name').eq('id', schoolId).single();
    expect(data?.name).toBe('Școala Reluată');

    // Once the school exists, the same sign-up is refused as already registered and leaves no session.
    await expect(authStore.signUp(school, admin)).rejects.toMatchObject({ code: 'user_already_exists' });
    expect((await backendClient.auth.getSession()).data.session).toBeNull();
    vi.unstubAllGlobals();
  }, 60_000);
});
