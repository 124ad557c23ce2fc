// The student form's values, the rule of each field with its fixed message, and the row the
// form writes.
import { isValidEmail, isValidPhone } from '$lib/helpers/validators';
import { validateCNP, parseCNP } from '$lib/helpers/cnp';
import { fitsIn } from '$lib/helpers/textLength';
import { formatDateRo, isoDateYearsAgo, isoDateYearsFromNow, parseCalendarDate, todayISO } from '$lib/helpers/dates';

export const studentFields = [
  'first_name', 'last_name', 'previous_name', 'father_initial', 'father_name', 'mother_name', 'citizenship', 'cnp',
  'birth_date', 'birth_place', 'birth_county', 'birth_country', 'address', 'address_number', 'city', 'county',
  'postal_code', 'id_document_type', 'id_series', 'id_number', 'id_issued_by', 'id_issue_date', 'id_expiry_date',
  'phone', 'phone_secondary', 'email', 'emergency_contact_name', 'emergency_contact_phone', 'category_id', 'group_id',
  'instructor_id', 'professor_id', 'enrollment_date', 'enrollment_number', 'arr_registry', 'completion_date', 'status',
  'medical_certificate_date', 'medical_certificate_valid_until', 'medical_facility', 'criminal_record_valid_until', 'notes'
] as const;

export type StudentField = (typeof studentFields)[number];
export type StudentValues = Record<StudentField, string>;

export const summaryLabels: Record<StudentField, string> = {
  first_name: 'Prenume', last_name: 'Nume', previous_name: 'Nume anterior', father_initial: 'Inițiala tatălui',
  father_name: 'Prenume tată', mother_name: 'Prenume mamă', citizenship: 'Cetățenie', cnp: 'CNP',
  birth_date: 'Data nașterii', birth_place: 'Locul nașterii', birth_county: 'Județul nașterii', birth_country: 'Țara nașterii',
  address: 'Adresă', address_number: 'Număr adresă', city: 'Oraș', county: 'Județ', postal_code: 'Cod poștal',
  id_document_type: 'Tip act de identitate', id_series: 'Serie CI', id_number: 'Număr CI', id_issued_by: 'Emis de',
  id_issue_date: 'Data eliberării CI', id_expiry_date: 'Data expirării CI', phone: 'Telefon', phone_secondary: 'Telefon secundar',
  email: 'Email', emergency_contact_name: 'Nume contact urgență', emergency_contact_phone: 'Telefon contact urgență',
  category_id: 'Categorie', group_id: 'Grupă', instructor_id: 'Instructor', professor_id: 'Profesor',
  enrollment_date: 'Data înscrierii', enrollment_number: 'Număr înregistrare', arr_registry: 'Registru ARR',
  completion_date: 'Data finalizării', status: 'Status', medical_certificate_date: 'Certificat medical - Data',
  medical_certificate_valid_until: 'Certificat medical - Valabil până la', medical_facility: 'Unitate medicală',
  criminal_record_valid_until: 'Cazier judiciar - Valabil până la', notes: 'Note'
};

export const documentKinds = [
  { value: 'carte_identitate', label: 'Carte de Identitate' },
  { value: 'pasaport', label: 'Pașaport' },
  { value: 'permis_studii', label: 'Permis unic de studii' },
  { value: 'permis_sedere', label: 'Permis unic de ședere' }
];

const studentStatuses = ['active', 'pending', 'completed', 'suspended', 'withdrawn'];

/**
 * Start values. A new student gets today's enrolment date and "active"; an edit keeps what is
 * stored and leaves an empty enrolment date or status empty, so saving invents neither.
 */
export function startValues(student?: Record<string, unknown> | null, today: string = todayISO()): StudentValues {
  const values = Object.fromEntries(studentFields.map((field) => [field, ''])) as StudentValues;
  for (const field of studentFields) {
    const stored = student?.[field];
    if (stored !== null && stored !== undefined) values[field] = String(stored);
  }
  if (!values.citizenship) values.citizenship = 'Română';
  if (!values.birth_country) values.birth_country = 'Romania';
  if (!values.id_document_type) values.id_document_type = 'carte_identitate';
  if (!student) {
    values.enrollment_date = today;
    values.status = 'active';
  }
  return values;
}

type Rule = [test: (value: string, values: StudentValues, today: string) => boolean, message: string];

const present: Rule[0] = (value) => value !== '';
const atMost = (n: number): Rule[0] => (value) => fitsIn(value, n);
const atLeast = (n: number): Rule[0] => (value) => [...value].length >= n;
const emptyOr = (test: (value: string) => boolean): Rule[0] => (value) => value === '' || test(value);
const phoneRule: Rule = [emptyOr((value) => isValidPhone(value)), 'Număr de telefon invalid'];
const isCard = (values: StudentValues) => values.id_document_type.trim() === 'carte_identitate';
const readable = (value: string) => parseCalendarDate(value) !== null;

/** Each field's rules in order; the first failing one shows on a change, the last at submit. */
const rules: Partial<Record<StudentField, Rule[]>> = {
  first_name: [
    [present, 'Prenumele este obligatoriu'],
    [atLeast(2), 'Prenumele trebuie să conțină cel puțin 2 caractere'],
    [atMost(100), 'Prenumele este prea lung']
  ],
  last_name: [
    [present, 'Numele de familie este obligatoriu'],
    [atLeast(2), 'Numele trebuie să conțină cel puțin 2 caractere'],
    [atMost(100), 'Numele este prea lung']
  ],
  previous_name: [[atMost(200), 'Numele anterior este prea lung']],
  father_initial: [[atMost(10), 'Inițiala tatălui este prea lungă']],
  father_name: [[atMost(100), 'Numele tatălui este prea lung']],
  mother_name: [[atMost(100), 'Numele mamei este prea lung']],
  citizenship: [[atMost(100), 'Cetățenia este prea lungă']],
  birth_date: [
    [
      (value, _v, today) =>
        !value || !readable(value) || (value >= yearsFrom(today, -100) && value <= yearsFrom(today, -14)),
      'Dată invalidă'
    ]
  ],
  birth_place: [[atMost(100), 'Locul nașterii este prea lung']],
  birth_country: [[atMost(100), 'Țara nașterii este prea lungă']],
  birth_county: [[atMost(50), 'Județul nașterii este prea lung']],
  address: [[atMost(500), 'Adresa este prea lungă']],
  address_number: [[atMost(20), 'Numărul adresei este prea lung']],
  city: [[atMost(100), 'Orașul este prea lung']],
  county: [[atMost(50), 'Județul este invalid']],
  postal_code: [[emptyOr((value) => /^\d{6}$/.test(value)), 'Codul poștal trebuie să conțină 6 cifre']],
  id_document_type: [[emptyOr((value) => documentKinds.some((kind) => kind.value === value)), 'Tip document invalid']],
  id_series: [
    [(value, values) => !isCard(values) || value === '' || /^[A-Z]{2}$/.test(value), 'Seria CI trebuie să conțină 2 litere mari'],
    [(value, values) => isCard(values) || value === '', 'Seria nu este necesară pentru acest tip de document']
  ],
  id_number: [
    [(value, values) => !isCard(values) || value === '' || /^\d{1,12}$/.test(value), 'Numărul CI trebuie să conțină 1-12 cifre'],
    [
      (value, values) => isCard(values) || value === '' || /^[A-Za-z0-9]{1,12}$/.test(value),
      'Numărul documentului trebuie să conțină 1-12 caractere alfanumerice'
    ]
  ],
  id_issued_by: [[atMost(100), 'Emitent document prea lung']],
  id_issue_date: [
    [(value, values) => !value || !values.id_expiry_date.trim() || value < values.id_expiry_date.trim(), 'Data eliberării trebuie să fie înainte de expirare']
  ],
  id_expiry_date: [[(value, _v, today) => !value || value >= today, 'CI-ul nu trebuie să fie expirat']],
  phone: [phoneRule],
  phone_secondary: [phoneRule],
  email: [[emptyOr((value) => isValidEmail(value)), 'Adresă de email invalidă']],
  emergency_contact_name: [[atMost(200), 'Nume contact urgență prea lung']],
  emergency_contact_phone: [phoneRule],
  enrollment_date: [[(value, _v, today) => !value || value <= today, 'Data înscrierii nu poate fi în viitor']],
  enrollment_number: [[atMost(50), 'Număr de înregistrare prea lung']],
  arr_registry: [[atMost(100), 'Registru ARR prea lung']],
  completion_date: [
    [(value, values) => !value || !values.enrollment_date.trim() || value >= values.enrollment_date.trim(), 'Data finalizării trebuie să fie după data înscrierii']
  ],
  status: [[emptyOr((value) => studentStatuses.includes(value)), 'Status invalid']],
  medical_certificate_date: [
    [
      (value, values) => !value || !values.medical_certificate_valid_until.trim() || value < values.medical_certificate_valid_until.trim(),
      'Data certificatului trebuie să fie înainte de expirare'
    ]
  ],
  medical_facility: [[atMost(200), 'Numele unității medicale este prea lung']],
  notes: [[atMost(2000), 'Notele sunt prea lungi']]
};

function yearsFrom(today: string, years: number): string {
  const date = parseCalendarDate(today);
  if (!date) return today;
  return isoDateYearsFromNow(years, new Date(date.year, date.month - 1, date.day));
}

/**
 * The message a field shows, or '' when it passes. `atSubmit` picks the last failing rule
 * (as a full check reports it), otherwise the first.
 */
export function fieldMessage(field: StudentField, values: StudentValues, atSubmit = false, today: string = todayISO()): string {
  const value = (values[field] ?? '').trim();
  if (field === 'cnp') {
    if (!value) return 'CNP-ul este obligatoriu';
    const todayDate = parseCalendarDate(today);
    return validateCNP(value, todayDate ? new Date(todayDate.year, todayDate.month - 1, todayDate.day) : new Date()) ?? '';
  }
  const trimmed = Object.fromEntries(studentFields.map((name) => [name, (values[name] ?? '').trim()])) as StudentValues;
  let message = '';
  for (const [test, text] of rules[field] ?? []) {
    if (test(value, trimmed, today)) continue;
    if (!atSubmit) return text;
    message = text;
  }
  return message;
}

/** Every field's message at submit, in the order of the rules table. */
export function validateAll(values: StudentValues, today: string = todayISO()): Partial<Record<StudentField, string>> {
  const messages: Partial<Record<StudentField, string>> = {};
  for (const field of studentFields) {
    const message = fieldMessage(field, values, true, today);
    if (message) messages[field] = message;
  }
  return messages;
}

export function summaryText(messages: Partial<Record<StudentField, string>>): string {
  const labels = studentFields.filter((field) => messages[field]).map((field) => summaryLabels[field]);
  return labels.length ? `Nu se poate salva. Verificați câmpurile: ${labels.join(', ')}.` : '';
}

/** The green line under a valid CNP. */
export function cnpInfoLine(cnp: string): string {
  const parsed = parseCNP(cnp);
  if (!parsed) return '';
  return `✓ ${parsed.sex === 'M' ? 'Masculin' : 'Feminin'}, născut(ă) la ${formatDateRo(parsed.birthDate.toISOString().slice(0, 10))}, ${parsed.county}`;
}

/** The birth date and county a valid CNP fills in; the six sectors count as "București". */
export function cnpFill(cnp: string): { birthDate: string; county: string } | null {
  const parsed = parseCNP(cnp);
  if (!parsed) return null;
  const county = parsed.county.startsWith('București') ? 'București' : parsed.county;
  return { birthDate: parsed.birthDate.toISOString().slice(0, 10), county };
}

export { validityEnded as hasExpired } from '$lib/helpers/dates';

export const dateRanges = (today: string = todayISO()) => ({
  birth: { min: yearsFrom(today, -100), max: yearsFrom(today, -14) },
  issue: { max: today },
  expiry: { min: today, max: yearsFrom(today, 10) },
  medicalDate: { min: yearsFrom(today, -1), max: today },
  validUntil: { min: today, max: yearsFrom(today, 1) }
});

/** The `students` columns the form writes. */
export function studentRow(values: StudentValues, schoolId: string): Record<string, string | null> {
  const trimmed = Object.fromEntries(studentFields.map((field) => [field, (values[field] ?? '').trim()])) as StudentValues;
  const row: Record<string, string | null> = { school_id: schoolId };
  for (const field of studentFields) row[field] = trimmed[field] === '' ? null : trimmed[field];
  row.citizenship = trimmed.citizenship || 'Română';
  row.birth_country = trimmed.birth_country || 'Romania';
  row.id_document_type = trimmed.id_document_type || 'carte_identitate';
  row.id_series = row.id_document_type === 'carte_identitate' && trimmed.id_series ? trimmed.id_series.toUpperCase() : null;
  return row;
}

export { isoDateYearsAgo };
