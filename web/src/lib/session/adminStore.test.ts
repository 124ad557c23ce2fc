import { beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';

class MemoryStorage {
  private items = new Map<string, string>();
  getItem(key: string) { return this.items.get(key) ?? null; }
  setItem(key: string, value: string) { this.items.set(key, String(value)); }
  removeItem(key: string) { this.items.delete(key); }
  clear() { this.items.clear(); }
}

async function freshStore(stored: Record<string, string>) {
  const storage = new MemoryStorage();
  for (const [key, value] of Object.entries(stored)) storage.setItem(key, value);
  vi.stubGlobal('localStorage', storage);
  vi.resetModules();
  const module = await import('./adminStore');
  return { ...module, storage };
}

describe('adminStore and effectiveSchoolId', () => {
  beforeEach(() => vi.unstubAllGlobals());

  it('starts from the stored choice, and is empty while nothing is known', async () => {
    const { effectiveSchoolId } = await freshStore({ admin_selected_school: 'school-b' });
    expect(get(effectiveSchoolId)).toBe('school-b');
    const fresh = await freshStore({});
    expect(get(fresh.effectiveSchoolId)).toBe('');
  });

  it('drops a stored choice of a user who is not a super administrator', async () => {
    const { adminStore, effectiveSchoolId, storage } = await freshStore({ admin_selected_school: 'school-b' });
    adminStore.initialize(false, 'school-a');
    expect(storage.getItem('admin_selected_school')).toBeNull();
    expect(get(effectiveSchoolId)).toBe('school-a');
  });

  it('follows the super administrator selection, then clear and reset', async () => {
    const { adminStore, effectiveSchoolId, storage } = await freshStore({ admin_selected_school: 'school-b' });
    adminStore.initialize(true, 'school-a');
    expect(get(effectiveSchoolId)).toBe('school-b');
    adminStore.setSchool('school-c');
    expect([get(effectiveSchoolId), storage.getItem('admin_selected_school')]).toEqual(['school-c', 'school-c']);
    adminStore.setSchool(null);
    expect([get(effectiveSchoolId), storage.getItem('admin_selected_school')]).toEqual(['school-a', null]);
    adminStore.setSchool('school-c');
    adminStore.clear();
    expect(get(adminStore)).toEqual({ isSuperAdmin: true, selectedSchoolId: null, originalSchoolId: 'school-a' });
    adminStore.reset();
    expect(get(adminStore)).toEqual({ isSuperAdmin: false, selectedSchoolId: null, originalSchoolId: null });
    expect(get(effectiveSchoolId)).toBe('');
  });
});
