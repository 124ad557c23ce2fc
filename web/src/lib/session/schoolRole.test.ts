import { describe, expect, it } from 'vitest';
import { permissionsOf, schoolRoleOf } from './schoolRole';

describe('school roles', () => {
  it.each([
    [{ isSuperAdmin: true, roleName: 'Instructor', roleIsAdmin: false }, 'admin', true, true],
    [{ isSuperAdmin: false, roleName: 'Admin', roleIsAdmin: true }, 'admin', true, true],
    [{ isSuperAdmin: false, roleName: 'Secretary', roleIsAdmin: false }, 'secretary', true, false],
    [{ isSuperAdmin: false, roleName: 'Instructor', roleIsAdmin: false }, 'instructor', false, false],
    [{ isSuperAdmin: false, roleName: '', roleIsAdmin: false }, 'instructor', false, false]
  ] as const)('%j is %s', (row, role, officeWork, administration) => {
    expect(schoolRoleOf(row)).toBe(role);
    expect(permissionsOf(schoolRoleOf(row))).toEqual({ officeWork, administration });
  });

  it('hides nothing while the role is unknown', () => {
    expect(permissionsOf(null)).toEqual({ officeWork: true, administration: true });
  });
});
