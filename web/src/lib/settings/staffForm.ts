// The driving-instructor and theory-teacher dialog's form (one table, two role flags): new
// rows, the save rules of each page, what a save writes and which rows need attention.
import { isValidEmail, isValidPhone } from '$lib/helpers/validators';
import { lengthMessages, type TextBound } from '$lib/helpers/textLength';
import type { InstructorRow } from '$lib/services/instructors';
import { expiresWithin, hasExpired } from './expiryAttention';

export type StaffKind = 'instructor' | 'professor';

const dateColumns = [
  'license_issue_date', 'license_expiry_date',
  'certificate_issue_date', 'certificate_expiry_date',
  'medical_file_issue_date', 'medical_file_expiry_date',
  'psychological_test_issue_date', 'psychological_test_expiry_date',
  'criminal_record_issue_date', 'criminal_record_expiry_date'
] as const;
const textColumns = ['phone', 'email', 'license_number', 'certificate_series', 'certificate_number', 'notes'] as const;

type DateColumn = (typeof dateColumns)[number];
type TextColumn = (typeof textColumns)[number];

export type StaffForm = Record<DateColumn | TextColumn, string> & {
  first_name: string;
  last_name: string;
  is_instructor: boolean;
  is_professor: boolean;
  categories: string[] | null;
  is_active: boolean;
  user_id: string;
};

export const noCategoryMessage = 'Selectați cel puțin o categorie';
export const namesTooShortMessage = 'Prenumele și numele trebuie să aibă cel puțin 2 caractere';
export const invalidPhoneMessage = 'Număr de telefon invalid';
export const licenceExpiryRequiredMessage = 'Data de expirare a permisului este obligatorie';
export const certificateExpiryRequiredMessage = 'Data de expirare a atestatului este obligatorie';
export const licenceExpiredMessage = 'Permisul este expirat';
export const professorCertificateMessage = 'Câmpurile certificatului (serie, număr, dată expirare) sunt obligatorii pentru profesori';
export const invalidEmailMessage = 'Adresa de email nu este validă';

/**
 * What the documents hold of the printed staff fields (the name is printed as first name, a
 * blank and last name); the database holds the same bounds.
 */
export const staffBounds = {
  first_name: { max: 40, message: 'Prenumele este prea lung (maximum 40 de caractere)' },
  last_name: { max: 40, message: 'Numele este prea lung (maximum 40 de caractere)' },
  license_number: { max: 20, message: 'Numărul permisului este prea lung (maximum 20 de caractere)' },
  certificate_series: { max: 10, message: 'Seria atestatului este prea lungă (maximum 10 caractere)' },
  certificate_number: { max: 20, message: 'Numărul atestatului este prea lung (maximum 20 de caractere)' }
} satisfies Partial<Record<keyof StaffForm, TextBound>>;

export type BoundedStaffField = keyof typeof staffBounds;

/** The printed staff fields longer than the documents hold, each with its message. */
export function staffLengthMessages(form: StaffForm): Partial<Record<BoundedStaffField, string>> {
  return lengthMessages(form as Record<BoundedStaffField, string>, staffBounds);
}

export function newStaffForm(kind: StaffKind): StaffForm {
  const form = Object.fromEntries([...dateColumns, ...textColumns].map((column) => [column, ''])) as unknown as StaffForm;
  return {
    ...form,
    first_name: '',
    last_name: '',
    is_instructor: kind === 'instructor',
    is_professor: kind === 'professor',
    categories: kind === 'instructor' ? [] : null,
    is_active: true,
    user_id: ''
  };
}

export function staffFormFromRow(row: InstructorRow): StaffForm {
  const form = newStaffForm('instructor');
  for (const column of [...dateColumns, ...textColumns]) {
    const value = row[column];
    form[column] = typeof value === 'string' ? value : '';
  }
  return {
    ...form,
    first_name: row.first_name,
    last_name: row.last_name,
    is_instructor: row.is_instructor,
    is_professor: row.is_professor,
    categories: row.categories ? [...row.categories] : null,
    is_active: row.is_active,
    user_id: typeof row.user_id === 'string' ? row.user_id : ''
  };
}

function namesAndContact(form: StaffForm): string | null {
  if (form.first_name.trim().length < 2 || form.last_name.trim().length < 2) return namesTooShortMessage;
  if (form.phone && !isValidPhone(form.phone)) return invalidPhoneMessage;
  return null;
}

/** The first rule the instructors page's save breaks (after the form's own checks), or null. */
export function checkInstructorForm(form: StaffForm, now: Date = new Date()): string | null {
  if (form.email && !isValidEmail(form.email)) return invalidEmailMessage;
  if (!form.categories || form.categories.length === 0) return noCategoryMessage;
  const names = namesAndContact(form);
  if (names) return names;
  if (!form.license_expiry_date) return licenceExpiryRequiredMessage;
  if (!form.certificate_expiry_date) return certificateExpiryRequiredMessage;
  if (hasExpired(form.license_expiry_date, now)) return licenceExpiredMessage;
  return null;
}

/** The first rule the theory-teacher page's save breaks, or null. */
export function checkProfessorForm(form: StaffForm): string | null {
  if (form.email && !isValidEmail(form.email)) return invalidEmailMessage;
  if (form.is_professor && (!form.certificate_series || !form.certificate_number || !form.certificate_expiry_date)) {
    return professorCertificateMessage;
  }
  return namesAndContact(form);
}

/**
 * The values a save writes: names trimmed, empty texts and dates as null. The categories are
 * the ones ticked (instructors page) or the ones the row had (theory-teacher page).
 */
export function staffValues(form: StaffForm, categories: string[] | null): Record<string, unknown> {
  const values: Record<string, unknown> = {
    is_instructor: form.is_instructor,
    is_professor: form.is_professor,
    first_name: form.first_name.trim(),
    last_name: form.last_name.trim()
  };
  for (const column of [...textColumns, ...dateColumns]) values[column] = form[column] === '' ? null : form[column];
  values.categories = categories;
  values.is_active = form.is_active;
  values.user_id = form.user_id || null;
  return values;
}

/** Papers expiring within 30 days; the licence counts only on the instructors page, the certificate on neither. */
export function staffNeedsAttention(row: InstructorRow, kind: StaffKind, now: Date = new Date()): boolean {
  const dates = [row.medical_file_expiry_date, row.psychological_test_expiry_date, row.criminal_record_expiry_date];
  if (kind === 'instructor') dates.push(row.license_expiry_date);
  return expiresWithin(dates as Array<string | null | undefined>, now);
}
