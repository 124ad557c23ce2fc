// The two steps of the school sign-up form: their fields, rules and what they send.
import { isValidCUI, isValidEmail, isValidPhone, normalizeCUI, normalizePhone, passwordsMatch, validatePassword } from '$lib/helpers/validators';
import { fitsIn, type TextBound } from '$lib/helpers/textLength';
import { profileBounds } from '$lib/settings/profileForm';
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

/** The town is printed on the contracts, the receipt and the logbook's cover; they hold this much of it. */
export const cityBound: TextBound = { max: 60, message: 'Orașul este prea lung (maximum 60 de caractere)' };

/**
 * Every failure of step 1, in field order, at most one a field. The texts the school's record
 * keeps are held to the school profile's bounds (the fiscal code as it is sent, with RO), so
 * that a school is never created with a value its own profile form or the documents refuse.
 */
export function validateSchoolStep(f: SignupFields): string[] {
  const errors: string[] = [];
  const tooLong = (value: string, bound: TextBound) => !fitsIn(value.trim(), bound.max);
  if (blank(f.schoolName)) errors.push('Numele școlii este obligatoriu');
  else if (tooLong(f.schoolName, profileBounds.name)) errors.push(profileBounds.name.message);
  if (!blank(f.cui)) {
    if (!isValidCUI(f.cui)) errors.push('CUI invalid');
    else if (tooLong(normalizeCUI(f.cui), profileBounds.cui)) errors.push(profileBounds.cui.message);
  }
  if (tooLong(f.regCom, profileBounds.reg_com)) errors.push(profileBounds.reg_com.message);
  if (blank(f.address)) errors.push('Adresa este obligatorie');
  else if (tooLong(f.address, profileBounds.address)) errors.push(profileBounds.address.message);
  if (blank(f.city)) errors.push('Orașul este obligatoriu');
  else if (tooLong(f.city, cityBound)) errors.push(cityBound.message);
  if (blank(f.county)) errors.push('Județul este obligatoriu');
  if (blank(f.schoolPhone)) errors.push('Telefonul este obligatoriu');
  else if (!isValidPhone(f.schoolPhone)) errors.push('Format telefon invalid (ex: +40...)');
  if (blank(f.schoolEmail)) errors.push('Email-ul este obligatoriu');
  else if (!isValidEmail(f.schoolEmail)) errors.push('Format email invalid');
  else if (tooLong(f.schoolEmail, profileBounds.email)) errors.push(profileBounds.email.message);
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
