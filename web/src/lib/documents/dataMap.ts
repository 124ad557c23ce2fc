// The web placeholder map: the twin of the native one, giving the same text for the same
// records, so that a document made in a browser reads like the one made on the desktop.
// Every value taken from a record is HTML-escaped here; only the markup this map builds
// itself (the <strong> elements of the two label keys) stays markup.
import { cnpCountyName } from '$lib/helpers/counties';
import { escapeHtml } from './htmlEscape';
import type {
  DocumentDataMap,
  DocumentInvoiceData,
  DocumentRecords,
  InstructorDocumentData,
  ProfessorDocumentData,
  RegistrationNumbers,
  SchoolDocumentData,
  StudentDocumentData
} from './records';

/** The two keys whose values are markup built by the map (their parts already escaped). */
export const markupKeys: readonly string[] = ['student.address_full_labels', 'student.previous_name_section'];

type Maybe = string | null | undefined;

const given = (value: Maybe): value is string => value !== null && value !== undefined;
const nonEmpty = (value: Maybe): value is string => given(value) && value !== '';
const notBlank = (value: Maybe): value is string => given(value) && value.trim() !== '';

/** Year-month-day (three parts separated by "-") as day.month.year; any other text unchanged. */
export function formatDocumentDate(text: string): string {
  const parts = text.split('-');
  return parts.length === 3 ? `${parts[2]}.${parts[1]}.${parts[0]}` : text;
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** The enrolment number's part between the first and second "/"; the whole number when that is empty. */
export function enrollmentNumberSuffix(number: string): string {
  const parts = number.split('/');
  return parts.length > 1 && parts[1] !== '' ? parts[1] : number;
}

const identityLabels: Record<string, string> = {
  carte_identitate: 'Carte de Identitate',
  pasaport: 'Pașaport',
  permis_studii: 'Permis unic de studii',
  permis_sedere: 'Permis unic de ședere'
};

class MapWriter {
  readonly map: DocumentDataMap = {};
  /** A record's text, escaped. */
  text(key: string, value: string): void {
    this.map[key] = escapeHtml(value);
  }
  /** Text the map composed itself from already escaped parts. */
  raw(key: string, value: string): void {
    this.map[key] = value;
  }
  textIf(key: string, value: Maybe): void {
    if (given(value)) this.text(key, value);
  }
  /** Always present: the value, or "" when missing. */
  always(key: string, value: Maybe): void {
    this.text(key, value ?? '');
  }
  date(key: string, value: Maybe): void {
    this.text(key, given(value) ? formatDocumentDate(value) : '');
  }
}

function addNames(m: MapWriter, s: StudentDocumentData): void {
  m.text('student.first_name', s.first_name);
  m.text('student.last_name', s.last_name);
  m.text('student.full_name', `${s.last_name} ${s.first_name}`);
  m.textIf('student.previous_name', s.previous_name);
  m.raw(
    'student.previous_name_section',
    nonEmpty(s.previous_name) ? `Numele anterior <strong>${escapeHtml(s.previous_name)}</strong>` : ''
  );
  m.textIf('student.father_initial', s.father_initial);
  m.textIf('student.father_name', s.father_name);
  m.textIf('student.mother_name', s.mother_name);
  m.textIf('student.citizenship', s.citizenship);
}

function centuryOf(sexDigit: string): string {
  if (sexDigit === '1' || sexDigit === '2') return '19';
  if (sexDigit === '3' || sexDigit === '4') return '18';
  if (sexDigit >= '5' && sexDigit <= '9' && sexDigit.length === 1) return '20';
  return '19';
}

// The CNP counted in characters (not UTF-16 units), as the native map counts it.
function addCnp(m: MapWriter, s: StudentDocumentData): void {
  if (!nonEmpty(s.cnp)) return;
  const chars = [...s.cnp];
  m.text('student.cnp', s.cnp);
  chars.slice(0, 13).forEach((char, i) => m.text(`student.cnp_digit_${i + 1}`, char));
  if (chars.length >= 9) {
    const county = cnpCountyName(chars[7] + chars[8]);
    m.text('student.birth_county', notBlank(s.birth_county) ? s.birth_county.trim() : county);
    const place = notBlank(s.birth_place) ? s.birth_place.trim() : county;
    m.text('student.birth_place', place);
    m.text('student.birth_city', place);
  }
  const male = ['1', '3', '5', '7'].includes(chars[0]);
  m.text('student.sex_m', male ? 'X' : '');
  m.text('student.sex_f', male ? '' : 'X');
  m.text('student.gender', male ? 'Masculin' : 'Feminin');
  m.text('student.gender_short', male ? 'M' : 'F');
  if (!given(s.birth_date) && chars.length >= 7) {
    m.text('student.birth_year', centuryOf(chars[0]) + chars[1] + chars[2]);
    m.text('student.birth_month', chars[3] + chars[4]);
    m.text('student.birth_day', chars[5] + chars[6]);
  }
}

function addBirth(m: MapWriter, s: StudentDocumentData): void {
  if (given(s.birth_date)) {
    m.date('student.birth_date', s.birth_date);
    const parts = s.birth_date.split('-');
    if (parts.length === 3) {
      m.text('student.birth_year', parts[0]);
      m.text('student.birth_month', parts[1]);
      m.text('student.birth_day', parts[2]);
    }
  }
  m.textIf('student.birth_country', s.birth_country);
  if (nonEmpty(s.cnp) && [...s.cnp].length >= 9) return;
  if (notBlank(s.birth_place)) m.text('student.birth_place', s.birth_place.trim());
  if (notBlank(s.birth_county)) {
    m.text('student.birth_county', s.birth_county.trim());
    if (!('student.birth_city' in m.map)) m.text('student.birth_city', s.birth_county.trim());
  }
}

/**
 * The street without a leading "Str." or "Strada" (any case, with the blanks after it): the
 * student form's hint suggests typing one, and the templates print their own label before the
 * street. A label alone is kept as typed.
 */
export function streetWithoutLabel(street: string): string {
  const match = /^[ \t]*(?:strada(?:\.|(?=[ \t]))|str\.|str(?=[ \t]))[ \t]*/i.exec(street);
  return match && match[0].length < street.length ? street.slice(match[0].length) : street;
}

function addAddress(m: MapWriter, s: StudentDocumentData): void {
  // The templates print their own "Str." before the street.
  const street = typeof s.address === 'string' ? streetWithoutLabel(s.address) : s.address;
  m.textIf('student.email', s.email);
  m.textIf('student.phone', s.phone);
  m.textIf('student.address', street);
  m.textIf('student.address_number', s.address_number);
  m.textIf('student.city', s.city);
  m.textIf('student.county', s.county);
  m.textIf('student.postal_code', s.postal_code);
  const plain = [s.address, s.address_number, s.city, s.county, s.postal_code].filter(notBlank);
  m.text('student.address_full', plain.join(', '));
  const labelled: Array<[Maybe, string]> = [
    [street, 'Str. '],
    [s.address_number, 'Nr. '],
    [s.city, 'Oraș '],
    [s.county, 'Jud./sector ']
  ];
  const labels = labelled
    .filter((entry): entry is [string, string] => notBlank(entry[0]))
    .map(([value, label]) => `${label}<strong>${escapeHtml(value)}</strong>`);
  m.raw('student.address_full_labels', labels.join(', '));
}

function addIdentityDocument(m: MapWriter, s: StudentDocumentData): void {
  const type = s.id_document_type ?? 'carte_identitate';
  const label = identityLabels[type] ?? 'Act de identitate';
  const series = escapeHtml(s.id_series ?? '');
  const number = escapeHtml(s.id_number ?? '');
  m.text('student.id_document_type', type);
  m.raw('student.id_document_label', label);
  m.textIf('student.id_series', s.id_series);
  m.textIf('student.id_number', s.id_number);
  m.raw(
    'student.id_formatted',
    type === 'carte_identitate' ? `${label} seria ${series} nr. ${number}` : `${label} nr. ${number}`
  );
  m.raw('student.is_carte_identitate', type === 'carte_identitate' ? 'true' : '');
  m.raw('student.is_not_carte_identitate', type === 'carte_identitate' ? '' : 'true');
}

function addEnrollment(m: MapWriter, s: StudentDocumentData): void {
  m.always('student.id_issued_by', s.id_issued_by);
  m.date('student.id_issue_date', s.id_issue_date);
  m.date('student.id_expiry_date', s.id_expiry_date);
  m.always('student.emergency_contact_name', s.emergency_contact_name);
  m.always('student.emergency_contact_phone', s.emergency_contact_phone);
  m.always('student.emergency_contact_relationship', s.emergency_contact_relationship);
  m.date('student.enrollment_date', s.enrollment_date);
  m.always('student.enrollment_number', s.enrollment_number);
  m.text('student.enrollment_number_suffix', given(s.enrollment_number) ? enrollmentNumberSuffix(s.enrollment_number) : '');
  m.date('student.completion_date', s.completion_date);
  m.always('student.status', s.status);
  m.always('student.category', s.category);
  m.always('student.category_code', s.category_code);
  m.always('student.arr_registry', s.arr_registry);
  m.always('student.series', s.series);
  m.always('student.group', s.group);

  const numbers = s.enrollment_numbers ?? [];
  if (numbers.length > 0) {
    m.text('student.all_enrollment_numbers', s.all_enrollment_numbers_formatted ?? numbers.join(', '));
    m.raw('student.enrollment_count', String(numbers.length));
  } else if (nonEmpty(s.enrollment_number)) {
    m.text('student.all_enrollment_numbers', s.enrollment_number);
    m.raw('student.enrollment_count', '1');
  } else {
    m.raw('student.all_enrollment_numbers', '');
    m.raw('student.enrollment_count', '0');
  }
  const categories = s.enrollment_categories ?? [];
  m.text(
    'student.all_categories',
    categories.length > 0 ? (s.all_categories_formatted ?? categories.join(', ')) : (s.category ?? '')
  );

  m.always('student.medical_certificate_number', s.medical_certificate_number);
  m.date('student.medical_certificate_date', s.medical_certificate_date);
  m.date('student.medical_certificate_expiry', s.medical_certificate_expiry);
  m.always('student.medical_facility', s.medical_facility);
}

function addSchool(m: MapWriter, school: SchoolDocumentData): void {
  for (const field of [
    'name',
    'address',
    'city',
    'county',
    'phone',
    'email',
    'cui',
    'reg_com',
    'authorization_number',
    'director_name',
    'manager_name',
    'secretary_name'
  ] as const) {
    m.always(`school.${field}`, school[field]);
  }
}

function addStaffAndVehicles(
  m: MapWriter,
  instructor: InstructorDocumentData | null | undefined,
  professor: ProfessorDocumentData | null | undefined,
  numbers: RegistrationNumbers | null | undefined
): void {
  m.always('school.instructor_name', instructor?.name);
  m.always('school.instructor_license', instructor?.license);
  m.date('school.instructor_license_date', instructor?.license_date);
  m.always('vehicle.registration_number', numbers?.vehicle);
  m.always('trailer.registration_number', numbers?.trailer);
  m.always('school.professor_name', professor?.name);
  m.always('school.professor_certificate_series', professor?.certificate_series);
  m.always('school.professor_certificate_number', professor?.certificate_number);
  m.date('school.professor_certificate_issue_date', professor?.certificate_issue_date);
  m.date('school.professor_certificate_expiry', professor?.certificate_expiry);
}

function addInvoice(m: MapWriter, invoice: DocumentInvoiceData | null | undefined): void {
  m.always('invoice.number', invoice?.number);
  m.date('invoice.date', invoice?.date);
  m.always('invoice.total', invoice?.total);
  m.always('invoice.base_price', invoice?.base_price);
  m.always('invoice.discount', invoice?.discount);
  const count = invoice?.installments_count;
  m.raw('invoice.installments_count', typeof count === 'number' && Number.isFinite(count) ? String(count) : '');
}

function addNow(m: MapWriter, now: Date): void {
  m.raw('current.date', `${pad2(now.getDate())}.${pad2(now.getMonth() + 1)}.${now.getFullYear()}`);
  m.raw('current.year', String(now.getFullYear()).padStart(4, '0'));
}

/**
 * The placeholder map of one document: key to HTML-ready text, in a fixed key order.
 * `now` (default: the local clock) gives `current.date` and `current.year`.
 */
export function buildDocumentDataMap(
  { student, school, invoice, instructor, professor, registrationNumbers }: DocumentRecords,
  now: Date = new Date()
): DocumentDataMap {
  const m = new MapWriter();
  addNames(m, student);
  addCnp(m, student);
  addBirth(m, student);
  addAddress(m, student);
  addIdentityDocument(m, student);
  addEnrollment(m, student);
  addSchool(m, school);
  addStaffAndVehicles(m, instructor, professor, registrationNumbers);
  addInvoice(m, invoice);
  addNow(m, now);
  return m.map;
}
