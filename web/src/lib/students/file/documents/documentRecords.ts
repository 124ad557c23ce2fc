// The records a document request carries, filled from the student file's rows: the student as a
// document sees it, the instructor, the theory teacher, the vehicle plates and the invoice summary.
import { parseCNP } from '$lib/helpers/cnp';
import type {
  DocumentInvoiceData,
  InstructorDocumentData,
  ProfessorDocumentData,
  RegistrationNumbers
} from '$lib/documents';

// Rows as the backend answers them; only named columns are read.
type Row = object;
const column = (row: Row | null | undefined, name: string): unknown => (row ? (row as Record<string, unknown>)[name] : undefined);

/** The 43 fields of the student record, in their order; every one is sent, as text. */
export const studentDataFields = [
  'id', 'first_name', 'last_name', 'previous_name', 'father_initial', 'father_name', 'mother_name', 'citizenship',
  'cnp', 'birth_date', 'birth_place', 'birth_county', 'birth_country', 'gender', 'email', 'phone', 'address',
  'address_number', 'city', 'county', 'postal_code', 'id_document_type', 'id_series', 'id_number', 'id_issued_by',
  'id_issue_date', 'id_expiry_date', 'emergency_contact_name', 'emergency_contact_phone',
  'emergency_contact_relationship', 'enrollment_date', 'enrollment_number', 'completion_date', 'status', 'category',
  'category_code', 'arr_registry', 'series', 'group', 'medical_certificate_number', 'medical_certificate_date',
  'medical_certificate_expiry', 'medical_facility'
] as const;

/** The student record with every field present as text, as the native reader and the web map take it. */
export type StudentData = Record<(typeof studentDataFields)[number], string>;

// Copied from the student row under the same name.
const ownColumns = [
  'previous_name', 'father_initial', 'father_name', 'mother_name', 'cnp', 'birth_date', 'birth_place', 'email',
  'phone', 'address', 'address_number', 'city', 'county', 'postal_code', 'id_series', 'id_number', 'id_issued_by',
  'id_issue_date', 'id_expiry_date', 'emergency_contact_name', 'emergency_contact_phone',
  'emergency_contact_relationship', 'medical_certificate_number', 'medical_certificate_date', 'medical_facility'
] as const;

// The enrolment's value when it has one, else the student's.
const enrollmentFirst = ['enrollment_date', 'enrollment_number', 'completion_date', 'status', 'arr_registry'] as const;

/** A value as text: numbers in their shortest form, missing values as "". */
export function asText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return String(value);
  if (typeof value === 'string') return value;
  return String(value);
}

const firstOf = (...values: unknown[]): string => {
  for (const value of values) {
    const text = asText(value);
    if (text !== '') return text;
  }
  return '';
};

const nameOf = (row: Row | null | undefined): string => asText(column(row, 'name'));

export interface StudentDataSources {
  /** The students row. */
  student: { id: string; first_name: string; last_name: string; [column: string]: unknown };
  /** The enrolment with its service, group and the group's series; null for the general group. */
  enrollment?: { category?: Row | null; group?: { series?: Row | null } | null } | null;
  /** The student's main service. */
  mainCategory?: Row | null;
  /** The student's current group with its series. */
  currentGroup?: { series?: Row | null } | null;
}

/** The student record of one document: the enrolment's values first, the student's where it has none. */
export function buildStudentData({ student, enrollment = null, mainCategory = null, currentGroup = null }: StudentDataSources): StudentData {
  const record = Object.fromEntries(studentDataFields.map((field) => [field, ''])) as StudentData;
  const own = (name: string) => column(student, name);
  record.id = asText(student.id);
  record.first_name = asText(student.first_name);
  record.last_name = asText(student.last_name);
  for (const name of ownColumns) record[name] = asText(own(name));
  record.citizenship = firstOf(own('citizenship'), 'Română');
  record.birth_country = firstOf(own('birth_country'), 'Romania');
  record.id_document_type = firstOf(own('id_document_type'), 'carte_identitate');
  const cnp = own('cnp');
  const parsed = typeof cnp === 'string' ? parseCNP(cnp) : null;
  record.birth_county = firstOf(own('birth_county'), parsed?.county);
  record.gender = parsed ? (parsed.sex === 'M' ? 'Masculin' : 'Feminin') : '';
  for (const name of enrollmentFirst) record[name] = firstOf(column(enrollment, name), own(name));
  const service = enrollment?.category ?? mainCategory;
  record.category = firstOf(column(service, 'name'), column(service, 'code'));
  record.category_code = asText(column(service, 'code'));
  record.series = firstOf(nameOf(enrollment?.group?.series), nameOf(currentGroup?.series));
  record.group = firstOf(nameOf(enrollment?.group), nameOf(currentGroup));
  record.medical_certificate_expiry = asText(own('medical_certificate_valid_until'));
  return record;
}

const fullName = (row: Row) => `${asText(column(row, 'first_name'))} ${asText(column(row, 'last_name'))}`;

/** The driving instructor's record; an empty one when there is none. */
export function instructorRecord(row: Row | null | undefined): InstructorDocumentData {
  if (!row) return {};
  return { name: fullName(row), license: asText(column(row, 'license_number')), license_date: asText(column(row, 'license_issue_date')) };
}

/** The theory teacher's record, with the certificate; an empty one when there is none. */
export function professorRecord(row: Row | null | undefined): ProfessorDocumentData {
  if (!row) return {};
  return {
    ...instructorRecord(row),
    certificate_series: asText(column(row, 'certificate_series')),
    certificate_number: asText(column(row, 'certificate_number')),
    certificate_issue_date: asText(column(row, 'certificate_issue_date')),
    certificate_expiry: asText(column(row, 'certificate_expiry_date'))
  };
}

/** The plates of the enrolment's vehicle and trailer ("" for none). */
export function registrationPair(enrollment: { vehicle?: Row | null; trailer?: Row | null } | null | undefined): RegistrationNumbers {
  return { vehicle: asText(column(enrollment?.vehicle, 'registration_number')), trailer: asText(column(enrollment?.trailer, 'registration_number')) };
}

export interface InvoiceSource {
  id: string;
  invoice_number?: string | null;
  invoice_date?: string | null;
  total_price?: number | string | null;
  base_price?: number | string | null;
  discount_value?: number | string | null;
}

const priceText = (value: number | string | null | undefined, fallback: string): string =>
  value === null || value === undefined || value === '' ? fallback : String(Number(value));

/**
 * The invoice summary a contract prints, from the newest of the student's invoices (given newest
 * first) and its instalments; without invoices, the fallback price and three instalments.
 */
export function invoiceRecord(
  invoices: readonly InvoiceSource[],
  installments: readonly { student_invoice_id: string }[],
  fallbackPrice: number | string | null | undefined
): DocumentInvoiceData {
  const fallback = priceText(fallbackPrice, '');
  const newest = invoices[0];
  if (!newest) return { number: '', date: '', total: fallback, base_price: fallback, discount: '0', installments_count: 3 };
  const count = installments.filter((row) => row.student_invoice_id === newest.id).length;
  return {
    number: asText(newest.invoice_number),
    date: asText(newest.invoice_date),
    total: priceText(newest.total_price, fallback),
    base_price: priceText(newest.base_price, fallback),
    discount: priceText(newest.discount_value, '0'),
    installments_count: count > 0 ? count : 3
  };
}
