// The two steps of the school sign-up form: their fields, rules and what they send.
import { isValidCUI, isValidEmail, isValidPhone, normalizeCUI, normalizePhone, passwordsMatch, validatePassword } from '$lib/helpers/validators';
import type { AdminSignup, SchoolSignup } from '$lib/session/authStore';

export interface SignupFields {
  schoolName: string;
  cui: string;
  regCom: string;
  address: string;
  city: string;
  county: string;
  schoolPhone: string;
  schoolEmail: string;
  firstName: string;
  lastName: string;
  adminEmail: string;
  adminPhone: string;
  password: string;
  confirmPassword: string;
}

export const emptySignupFields = (): SignupFields => ({
  schoolName: '', cui: '', regCom: '', address: '', city: '', county: '', schoolPhone: '', schoolEmail: '',
  firstName: '', lastName: '', adminEmail: '', adminPhone: '', password: '', confirmPassword: ''
});

const blank = (text: string) => text.trim() === '';

/** Every failure of step 1, in field order. */
export function validateSchoolStep(f: SignupFields): string[] {
  const errors: string[] = [];
  if (blank(f.schoolName)) errors.push('Numele școlii este obligatoriu');
  if (!blank(f.cui) && !isValidCUI(f.cui)) errors.push('CUI invalid');
  if (blank(f.address)) errors.push('Adresa este obligatorie');
  if (blank(f.city)) errors.push('Orașul este obligatoriu');
  if (blank(f.county)) errors.push('Județul este obligatoriu');
  if (blank(f.schoolPhone)) errors.push('Telefonul este obligatoriu');
  else if (!isValidPhone(f.schoolPhone)) errors.push('Format telefon invalid (ex: +40...)');
  if (blank(f.schoolEmail)) errors.push('Email-ul este obligatoriu');
  else if (!isValidEmail(f.schoolEmail)) errors.push('Format email invalid');
  return errors;
}

/** Every failure of step 2, in field order. */
export function validateAdminStep(f: SignupFields): string[] {
  const errors: string[] = [];
  if (blank(f.firstName)) errors.push('Prenumele este obligatoriu');
  if (blank(f.lastName)) errors.push('Numele este obligatoriu');
  if (blank(f.adminEmail)) errors.push('Email-ul este obligatoriu');
  else if (!isValidEmail(f.adminEmail)) errors.push('Format email invalid');
  if (!blank(f.adminPhone) && !isValidPhone(f.adminPhone)) errors.push('Format telefon invalid (ex: +40...)');
  if (f.password === '') errors.push('Parola este obligatorie');
  else if (!validatePassword(f.password).valid) errors.push('Parolă invalidă');
  if (f.confirmPassword === '') errors.push('Confirmarea parolei este obligatorie');
  else if (!passwordsMatch(f.password, f.confirmPassword)) errors.push('Parolele nu se potrivesc');
  return errors;
}

export function signupRecords(f: SignupFields): { school: SchoolSignup; admin: AdminSignup } {
  const school: SchoolSignup = {
    name: f.schoolName.trim(),
    address: f.address.trim(),
    city: f.city.trim(),
    county: f.county,
    phone: normalizePhone(f.schoolPhone),
    email: f.schoolEmail.trim()
  };
  if (!blank(f.cui)) school.cui = normalizeCUI(f.cui);
  if (!blank(f.regCom)) school.reg_com = f.regCom.trim();
  const admin: AdminSignup = {
    first_name: f.firstName.trim(),
    last_name: f.lastName.trim(),
    email: f.adminEmail.trim(),
    password: f.password
  };
  if (!blank(f.adminPhone)) admin.phone = normalizePhone(f.adminPhone);
  return { school, admin };
}
