// The school profile form: its fields, its rules and the values a save writes.
import { isValidCUI } from '$lib/helpers/validators';
import { lengthMessages, type TextBound } from '$lib/helpers/textLength';
import type { SchoolRow } from '$lib/services/schoolProfile';
import type { CategoryRow } from '$lib/services/categories';
import type { SchoolSettings } from './schoolSettings';

export interface ProfileForm {
  name: string;
  address: string;
  phone: string;
  email: string;
  cui: string;
  reg_com: string;
  authorization_number: string;
  director_name: string;
  manager_name: string;
  secretary_name: string;
}

export const schoolNameTooShortMessage = 'Numele școlii trebuie să aibă cel puțin 2 caractere';
export const invalidCuiMessage = 'CUI invalid (ex: RO12345678 sau 12345678, 2-10 cifre)';

/**
 * What the documents hold of each printed profile field (every template and form keeps its
 * pages with values at these bounds); the database holds the same bounds.
 */
export const profileBounds: Record<Exclude<keyof ProfileForm, 'phone'>, TextBound> = {
  name: { max: 100, message: 'Numele școlii este prea lung (maximum 100 de caractere)' },
  address: { max: 150, message: 'Adresa este prea lungă (maximum 150 de caractere)' },
  email: { max: 80, message: 'Adresa de email este prea lungă (maximum 80 de caractere)' },
  cui: { max: 12, message: 'CUI-ul este prea lung (maximum 12 caractere)' },
  reg_com: { max: 30, message: 'Numărul de la Registrul Comerțului este prea lung (maximum 30 de caractere)' },
  authorization_number: { max: 60, message: 'Numărul autorizației este prea lung (maximum 60 de caractere)' },
  director_name: { max: 60, message: 'Numele directorului este prea lung (maximum 60 de caractere)' },
  manager_name: { max: 60, message: 'Numele administratorului este prea lung (maximum 60 de caractere)' },
  secretary_name: { max: 60, message: 'Numele secretarului este prea lung (maximum 60 de caractere)' }
};

/** The profile fields longer than the documents hold, each with its message. */
export function profileLengthMessages(form: ProfileForm): Partial<Record<keyof ProfileForm, string>> {
  return lengthMessages(form, profileBounds);
}

export function emptyProfileForm(): ProfileForm {
  return {
    name: '',
    address: '',
    phone: '',
    email: '',
    cui: '',
    reg_com: '',
    authorization_number: '',
    director_name: '',
    manager_name: '',
    secretary_name: ''
  };
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function profileFormFromRow(row: SchoolRow): ProfileForm {
  return {
    name: text(row.name),
    address: text(row.address),
    phone: text(row.phone),
    email: text(row.email),
    cui: text(row.cui),
    reg_com: text(row.reg_com),
    authorization_number: text(row.authorization_number),
    director_name: text(row.director_name),
    manager_name: text(row.manager_name),
    secretary_name: text(row.secretary_name)
  };
}

/** The first rule the form breaks (name, then fiscal code), or null. */
export function validateProfile(form: Pick<ProfileForm, 'name' | 'cui'>): string | null {
  if (form.name.trim().length < 2) return schoolNameTooShortMessage;
  if (!isValidCUI(form.cui.trim())) return invalidCuiMessage;
  return null;
}

/**
 * The settings record as saved: the chosen default service's code goes with its id; without
 * a matching active service (or with none chosen) the code stays as it was.
 */
export function settingsForSave(settings: SchoolSettings, activeServices: readonly Pick<CategoryRow, 'id' | 'code'>[]): SchoolSettings {
  const chosen = activeServices.find((service) => service.id === settings.default_category_id);
  return chosen ? { ...settings, default_category: chosen.code } : { ...settings };
}

const orNull = (value: string): string | null => {
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
};

/** The columns a save writes onto the school's row. */
export function profileValues(form: ProfileForm, settings: SchoolSettings) {
  return {
    name: form.name.trim(),
    address: form.address.trim(),
    phone: form.phone.trim(),
    email: form.email.trim(),
    cui: form.cui.trim().toUpperCase(),
    reg_com: form.reg_com.trim(),
    authorization_number: orNull(form.authorization_number),
    director_name: orNull(form.director_name),
    manager_name: orNull(form.manager_name),
    secretary_name: orNull(form.secretary_name),
    settings
  };
}
