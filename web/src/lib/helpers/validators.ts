// Validators and normalisers for phones, fiscal codes, e-mail addresses, passwords and plates.

export { validateCNP } from './cnp';

export interface PasswordCheck {
  valid: boolean;
  errors: string[];
}

const stripSpacesAndHyphens = (text: string): string => text.replace(/[\s-]/g, '');

const phonePatterns = [/^\+40\d{9,10}$/, /^40\d{9,10}$/, /^07\d{8}$/, /^0[23]\d{7,8}$/];

export function isValidPhone(phone: string | null | undefined): boolean {
  if (!phone) return false;
  const compact = stripSpacesAndHyphens(phone);
  return phonePatterns.some((pattern) => pattern.test(compact));
}

export function normalizePhone(phone: string | null | undefined): string {
  if (!phone) return '';
  const compact = stripSpacesAndHyphens(phone);
  if (compact.startsWith('+40')) return compact;
  if (compact.startsWith('0')) return `+40${compact.slice(1)}`;
  if (compact.startsWith('40')) return `+${compact}`;
  return phone;
}

export function isValidCUI(cui: string | null | undefined): boolean {
  if (!cui) return false;
  let text = cui.trim().toUpperCase();
  if (text.startsWith('RO')) text = text.slice(2);
  return /^\d{2,10}$/.test(text);
}

export function normalizeCUI(cui: string | null | undefined): string {
  if (!cui) return '';
  const text = cui.trim().toUpperCase();
  return text.startsWith('RO') ? text : `RO${text}`;
}

export function isValidEmail(email: string | null | undefined): boolean {
  if (!email) return false;
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email);
}

export function validatePassword(password: string | null | undefined): PasswordCheck {
  if (!password) return { valid: false, errors: ['Parola este obligatorie'] };
  const errors: string[] = [];
  if (password.length < 8) errors.push('Parola trebuie să conțină minimum 8 caractere');
  if (!/[A-Z]/.test(password)) errors.push('Parola trebuie să conțină cel puțin o literă mare');
  if (!/[a-z]/.test(password)) errors.push('Parola trebuie să conțină cel puțin o literă mică');
  if (!/\d/.test(password)) errors.push('Parola trebuie să conțină cel puțin o cifră');
  return { valid: errors.length === 0, errors };
}

export function passwordsMatch(password: string, confirmation: string): boolean {
  return password === confirmation && password !== '';
}

export function normalizePlate(plate: string): string {
  const text = plate
    .trim()
    .toUpperCase()
    .replace(/[\s-]+/g, '-')
    .replace(/^-|-$/g, '');
  const match = /^([A-Z]{1,2})(\d{2,3})([A-Z]{3})$/.exec(text);
  return match ? `${match[1]}-${match[2]}-${match[3]}` : text;
}

export function isRomanianPlateFormat(plate: string): boolean {
  return /^[A-Z]{1,2}-\d{2,3}-[A-Z]{3}$/.test(plate);
}

export function isValidRegistrationNumber(value: string): boolean {
  if (value.length < 2 || value.length > 15) return false;
  return /^[\p{Lu}\d]+(-[\p{Lu}\d]+)*$/u.test(value);
}
