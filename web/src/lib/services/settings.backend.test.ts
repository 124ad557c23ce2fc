// The settings data service against the real local backend (skipped when none was named at build time).
import { describe, expect, it } from 'vitest';
import { anonKey, backendUrl, registerSchool } from '../../testing/registerSchool';

const service = (code: string, name: string, is_active = true) => ({
  code,
  name,
  base_price: 1000,
  theory_hours: 28,
  practical_hours: 30,
  validity_months: 12,
  is_active,
  contract_template: 'training_contract' as const
});

describe.skipIf(!backendUrl || !anonKey)('settings data service against the local backend', () => {
  it('reads, changes and deletes a school’s services, presets and users as the pages rely on', async () => {
    const own = await registerSchool(`Școala Setări Unit ${Date.now().toString(36)}`);
    const foreign = await registerSchool(`Școala Străină Unit ${Date.now().toString(36)}`);
    const { authStore } = await import('$lib/session/authStore');
    const settings = await import('./settings');
    const presets = await import('./paymentPresets');
    const { toUserMessage } = await import('$lib/helpers/errors');
    await authStore.signIn(own.email, own.password);

    // Profile: another school's row reads as missing; an update answers the stored row.
    expect((await settings.getSchool(own.schoolId)).id).toBe(own.schoolId);
    await expect(settings.getSchool(foreign.schoolId)).rejects.toThrow(settings.schoolNotFoundMessage);
    await expect(settings.updateSchool(foreign.schoolId, { director_name: 'X' })).rejects.toThrow(settings.schoolNotFoundMessage);
    expect((await settings.updateSchool(own.schoolId, { director_name: 'Ion Director' })).director_name).toBe('Ion Director');

    // Printed texts hold the forms' bounds in the database too: at the bound stored whole, one
    // letter more refused in Romanian.
    const { profileBounds } = await import('$lib/settings/profileForm');
    const { staffBounds } = await import('$lib/settings/staffForm');
    const director = 'Ș'.repeat(profileBounds.director_name.max);
    expect((await settings.updateSchool(own.schoolId, { director_name: director })).director_name).toBe(director);
    const longer = await settings.updateSchool(own.schoolId, { director_name: director + 'a' }).then(() => null, (cause: unknown) => cause);
    expect(toUserMessage(longer, 'fallback')).toMatch(/: Text prea lung$/);
    const { cityBound } = await import('$lib/auth/signupForm');
    const city = 'Ț'.repeat(cityBound.max);
    expect((await settings.updateSchool(own.schoolId, { city })).city).toBe(city);
    const longerCity = await settings.updateSchool(own.schoolId, { city: city + 'a' }).then(() => null, (cause: unknown) => cause);
    expect(toUserMessage(longerCity, 'fallback')).toMatch(/Text prea lung$/);
    const staff = { is_instructor: true, is_professor: false, first_name: 'Ț'.repeat(staffBounds.first_name.max), last_name: 'Pop' };
    const instructor = await settings.createInstructor({ school_id: own.schoolId, ...staff });
    expect(instructor.first_name).toBe(staff.first_name);
    const tooLong = await settings.updateInstructor(instructor.id, { last_name: 'Ț'.repeat(staffBounds.last_name.max + 1) }).then(() => null, (cause: unknown) => cause);
    expect(toUserMessage(tooLong, 'fallback')).toBe('Text prea lung');

    // Services: active codes once each; a deleted service is inactive and no longer listed.
    const b = await settings.createCategory({ school_id: own.schoolId, ...service('B', 'Curs Complet') });
    await settings.createCategory({ school_id: own.schoolId, ...service('BE', 'Remorcă', false) });
    await settings.createCategory({ school_id: own.schoolId, ...service('B', 'Curs Teorie') });
    expect(await settings.getActiveCategoryCodes(own.schoolId)).toEqual(['B']);
    expect((await settings.getCategories(own.schoolId)).map((row) => row.code)).toEqual(['B', 'B', 'BE']);
    await settings.deleteCategory(b.id);
    expect((await settings.getCategories(own.schoolId)).some((row) => row.id === b.id)).toBe(false);
    // A second deletion matches no row: an error the page shows, not a silent success.
    const again = await settings.deleteCategory(b.id).then(
      () => null,
      (cause: unknown) => cause
    );
    expect(toUserMessage(again, 'fallback')).toBe('Înregistrarea nu a fost găsită sau nu mai poate fi modificată.');
    await expect(settings.updateCategory(b.id, { code: 'C' })).rejects.toMatchObject({ message: 'Codul nu poate fi schimbat' });
    const missing = await settings.updateUser('00000000-0000-4000-8000-000000000000', { first_name: 'X' }).then(
      () => null,
      (cause: unknown) => cause
    );
    expect(toUserMessage(missing)).toBe('Înregistrarea nu a fost găsită');

    // Presets: one default kept by the backend; the default cannot be deleted or switched off.
    const first = await presets.createPaymentPreset(own.schoolId, {
      name: 'Standard',
      description: null,
      installments: [{ label: 'Integral', percent: 100, due_days: 0 }],
      is_default: true
    });
    const second = await presets.createPaymentPreset(own.schoolId, {
      name: 'Două rate',
      description: 'jumătate acum',
      installments: [
        { label: 'Avans', percent: 50, due_days: 0 },
        { label: 'Rata 1', percent: 50, due_days: 30 }
      ],
      is_default: false
    });
    await presets.setPaymentPresetActive(second, false);
    await presets.updatePaymentPreset(second, { name: 'Două rate', description: null, installments: [{ label: 'Integral', percent: 100, due_days: 0 }], is_default: true });
    const listed = await presets.getPaymentPresets(own.schoolId);
    expect(listed.map((row) => [row.id, row.is_default, row.is_active])).toEqual([
      [second, true, true],
      [first, false, true]
    ]);
    // Deleting the default matches no row: refused (the backend names it before the page would).
    await expect(presets.deletePaymentPreset(second, own.schoolId)).rejects.toMatchObject({ message: expect.any(String) });
    expect((await presets.getPaymentPresets(own.schoolId)).some((row) => row.id === second)).toBe(true);
    await expect(presets.setPaymentPresetActive(second, false)).rejects.toMatchObject({ code: 'PGRST116' });
    await presets.deletePaymentPreset(first, own.schoolId);
    expect((await presets.getPaymentPresets(own.schoolId)).map((row) => row.id)).toEqual([second]);

    // Users: the function's own refusal text reaches the caller unchanged.
    const roles = (await import('$lib/session/backendClient')).backendClient.from('roles').select('id, is_admin').eq('school_id', own.schoolId);
    const { data: roleRows } = await roles;
    const plainRole = (roleRows ?? []).find((role: { is_admin: boolean }) => !role.is_admin) as { id: string };
    const user = { school_id: own.schoolId, email: `sec.${own.email}`, password: 'Secretar-2026', first_name: 'Maria', last_name: 'Pop', phone: '', role_id: plainRole.id };
    expect(await settings.createSchoolUser(user)).toBeTruthy();
    await expect(settings.createSchoolUser(user)).rejects.toThrow(/Există deja un cont/);
    const users = await settings.getSchoolUsers(own.schoolId);
    expect(users.find((row) => row.email === user.email)).toMatchObject({ first_name: 'Maria', deleted_at: null });
    expect(users.every((row) => typeof row.role === 'string')).toBe(true);
    await authStore.signOut();
  }, 60000);
});
