// The user dialog's form: role labels, the generated password and the save rules.
import type { SchoolUserRow } from '$lib/services/schoolUsers';
import type { RoleRow } from '$lib/services/roles';

export interface UserForm {
  first_name: string;
  last_name: string;
  email: string;
  phone: string;
  role_id: string;
  password: string;
}

export const passwordTooShortMessage = 'Parola trebuie să aibă minimum 8 caractere';
const passwordAlphabet = 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789!@#$%';

export function roleLabel(name: string | null | undefined): string {
  if (!name) return 'N/A';
  return name === 'Secretary' ? 'Secretar' : name;
}

/** 12 characters drawn uniformly from 61 unambiguous ones with the secure random source. */
export function generatePassword(random: (array: Uint32Array<ArrayBuffer>) => Uint32Array = (array) => crypto.getRandomValues(array)): string {
  const size = passwordAlphabet.length;
  const limit = Math.floor(0x1_0000_0000 / size) * size; // rejection keeps every character equally likely
  let password = '';
  const buffer = new Uint32Array(1);
  while (password.length < 12) {
    const [value] = random(buffer);
    if (value < limit) password += passwordAlphabet[value % size];
  }
  return password;
}

export function newUserForm(roles: readonly RoleRow[]): UserForm {
  return { first_name: '', last_name: '', email: '', phone: '', role_id: roles[0]?.id ?? '', password: generatePassword() };
}

export function userFormFromRow(row: SchoolUserRow): UserForm {
  return { first_name: row.first_name, last_name: row.last_name, email: row.email, phone: row.phone ?? '', role_id: row.role_id ?? '', password: '' };
}
