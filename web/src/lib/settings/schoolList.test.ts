// The shared settings-list loader: a late answer for a school no longer listed never reaches
// the page, and each failure reads as the page's Romanian text, never as an empty list.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SchoolList, deactivation, reloadFailedMessage } from './schoolList.svelte';
import { writeAuditLog } from '$lib/session/audit';
import { showToast } from '$lib/stores/toasts';

// The page's own sources are passed in; the backend client is not started for this.
vi.mock('$lib/services/settings', () => ({ getCurrentSchoolId: vi.fn(), getCurrentAppUserId: vi.fn() }));
vi.mock('$lib/session/audit', () => ({ writeAuditLog: vi.fn(async () => {}) }));
vi.mock('$lib/stores/toasts', () => ({ showToast: vi.fn() }));

/** A read whose answer the test releases (or refuses) by hand, one per school. */
function pendingReads() {
  const waiting = new Map<string, { resolve: (rows: string[]) => void; reject: (cause: Error) => void }>();
  const read = (schoolId: string) =>
    new Promise<string[]>((resolve, reject) => {
      waiting.set(schoolId, { resolve, reject });
    });
  return { read, answer: (schoolId: string, rows: string[]) => waiting.get(schoolId)!.resolve(rows), fail: (schoolId: string) => waiting.get(schoolId)!.reject(new Error('network')) };
}

function newList(read: (schoolId: string) => Promise<string[]>, withActor = true) {
  const page = { rows: ['before'] as string[], cleared: 0 };
  const list = new SchoolList<string[]>(
    {
      read,
      show: (rows) => (page.rows = rows),
      clear: () => {
        page.rows = [];
        page.cleared += 1;
      },
      loadFailed: 'Eroare la încărcarea serviciilor',
      logLabel: 'Error loading categories:',
      withActor
    },
    { currentSchool: async () => 'school-a', currentActor: async () => 'user-1' }
  );
  return { list, page };
}

describe('SchoolList', () => {
  beforeEach(() => {
    vi.clearAllMocks();
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('lists the first school, with the signed-in user for the audit records', async () => {
    const { list, page } = newList(async (schoolId) => [`${schoolId}-row`]);
    expect(list.loading).toBe(true);
    await list.start();
    expect(page.rows).toEqual(['school-a-row']);
    expect([list.loading, list.loadError, list.actorId, list.school, list.started]).toEqual([false, '', 'user-1', 'school-a', true]);
  });

  it('reads no user when the page writes no audit record of its own', async () => {
    const { list } = newList(async () => [], false);
    await list.start();
    expect(list.actorId).toBeNull();
  });

  it('waits for the first load before it follows a switch, then ignores the school already listed', async () => {
    const reads: string[] = [];
    const { list, page } = newList(async (schoolId) => {
      reads.push(schoolId);
      return [schoolId];
    });
    await list.switchTo('school-b');
    expect(reads).toEqual([]);
    await list.start();
    await list.switchTo('school-a');
    await list.switchTo('');
    expect(reads).toEqual(['school-a']);
    await list.switchTo('school-b');
    expect(page).toEqual({ rows: ['school-b'], cleared: 1 });
    expect(list.school).toBe('school-b');
  });

  it('never shows a late answer for the school switched away from', async () => {
    const { read, answer } = pendingReads();
    const { list, page } = newList(read);
    const first = list.start();
    await vi.waitFor(() => expect(list.school).toBe('school-a'));
    answer('school-a', ['a1']);
    await first;
    const toB = list.switchTo('school-b');
    const toC = list.switchTo('school-c');
    expect(page.rows).toEqual([]);
    answer('school-c', ['c1']);
    await toC;
    expect(list.loading).toBe(false);
    answer('school-b', ['b1']);
    await toB;
    expect(page.rows).toEqual(['c1']);
    expect(list.loading).toBe(false);
  });

  it('reports each failure in Romanian: the first load, a switch, a refresh; only the current school’s', async () => {
    const { read, answer, fail } = pendingReads();
    const { list, page } = newList(read);
    const first = list.start();
    await vi.waitFor(() => expect(list.school).toBe('school-a'));
    fail('school-a');
    await first;
    expect([list.loadError, list.loading]).toEqual(['Eroare la încărcarea serviciilor', false]);

    const toB = list.switchTo('school-b');
    expect(list.loadError).toBe('');
    const toC = list.switchTo('school-c');
    fail('school-b');
    await toB;
    expect([list.loadError, list.loading]).toEqual(['', true]);
    answer('school-c', ['c1']);
    await toC;
    expect([list.loadError, list.loading, page.rows]).toEqual(['', false, ['c1']]);

    const again = list.refresh();
    fail('school-c');
    await again;
    expect([list.loadError, page.rows]).toEqual([reloadFailedMessage, ['c1']]);
    const recovered = list.refresh();
    expect(list.loadError).toBe('');
    answer('school-c', ['c2']);
    await recovered;
    expect(page.rows).toEqual(['c2']);
  });

  it('records a change to a row as written, by the listed user or the one given, and reads the list again', async () => {
    let version = 0;
    const { list, page } = newList(async (schoolId) => [`${schoolId}-${++version}`]);
    await list.start();
    const tenants: string[] = [];
    const change = { table: 'vehicles', id: 'v1', action: 'update' as const, old: { id: 'v1' }, logLabel: 'Error:', failed: () => 'Eroare' };
    await list.changeRow({ ...change, write: async (tenant) => (tenants.push(tenant), { deleted_at: 'now' }) });
    await list.changeRow({ ...change, action: 'delete', write: async () => null, actor: async () => 'user-2' });
    expect(tenants).toEqual(['school-a']);
    expect(vi.mocked(writeAuditLog).mock.calls).toEqual([
      ['school-a', 'user-1', 'vehicles', 'v1', 'update', { id: 'v1' }, { deleted_at: 'now' }],
      ['school-a', 'user-2', 'vehicles', 'v1', 'delete', { id: 'v1' }, null]
    ]);
    expect(page.rows).toEqual(['school-a-3']);
    expect(showToast).not.toHaveBeenCalled();
  });

  it('tells a refused change in a toast, with no audit record and the list as it was', async () => {
    const { list, page } = newList(async () => ['row']);
    await list.start();
    page.rows = ['shown'];
    await list.changeRow({
      table: 'users', id: 'u1', action: 'update', old: {}, logLabel: 'Error:',
      write: async () => { throw new Error('refused'); },
      failed: (cause) => `Eroare: ${(cause as Error).message}`
    });
    expect(writeAuditLog).not.toHaveBeenCalled();
    expect(showToast).toHaveBeenCalledWith('Eroare: refused', 'error');
    expect(page.rows).toEqual(['shown']);
  });

  it('deactivates a row by its id and records when it was marked deleted', async () => {
    const removed: string[] = [];
    const change = deactivation({ table: 'vehicles', id: 'v1', old: { id: 'v1' }, deactivate: async (id) => removed.push(id), logLabel: 'Error:', failed: () => 'Eroare' });
    const before = Date.now();
    const values = (await change.write('school-a')) as { deleted_at: string };
    expect([change.action, removed]).toEqual(['update', ['v1']]);
    expect(Date.parse(values.deleted_at)).toBeGreaterThanOrEqual(before);
    expect(Date.parse(values.deleted_at)).toBeLessThanOrEqual(Date.now());
  });
});
