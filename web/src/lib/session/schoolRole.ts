// What the signed-in account's role lets it do, as the backend's rules say: the administrator
// everything; the secretary the office's daily work (students, enrolments, series and groups,
// invoices, payments, documents); the instructor reads and makes documents. Pages hide what the
// role may not do; the backend refuses it whatever a page sends. Until the account's row is read
// the role is unknown and nothing is hidden (the backend still decides).
import { derived, writable } from 'svelte/store';

export type SchoolRole = 'admin' | 'secretary' | 'instructor';

export const signedInRole = writable<SchoolRole | null>(null);

export interface RolePermissions {
  /** Students, enrolments, series and groups, invoices, instalments and payments. */
  officeWork: boolean;
  /** The catalog, staff, vehicles, users, the school's profile and settings, the analytics consent. */
  administration: boolean;
}

export function permissionsOf(role: SchoolRole | null): RolePermissions {
  return { officeWork: role !== 'instructor', administration: role === null || role === 'admin' };
}

export const rolePermissions = derived(signedInRole, permissionsOf);

/** The role kind of a `users` row: a super administrator or an administrator role is "admin". */
export function schoolRoleOf(row: { isSuperAdmin: boolean; roleName: string; roleIsAdmin: boolean }): SchoolRole {
  if (row.isSuperAdmin || row.roleIsAdmin) return 'admin';
  return row.roleName === 'Secretary' ? 'secretary' : 'instructor';
}
