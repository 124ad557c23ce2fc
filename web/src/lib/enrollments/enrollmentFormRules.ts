// The enrolment form's values and rules: each field shows its first failing rule.
import { todayISO } from '$lib/helpers/dates';
import { editableEnrollmentStatuses, type EnrollmentStatus } from './rules';

export const enrollmentFormFields = [
  'category_id', 'enrollment_date', 'enrollment_number', 'arr_registry', 'completion_date', 'status',
  'instructor_id', 'professor_id', 'vehicle_id', 'trailer_id', 'group_id', 'notes'
] as const;
export type EnrollmentFormField = (typeof enrollmentFormFields)[number];
export type EnrollmentFormValues = Record<EnrollmentFormField, string>;

const allStatuses: readonly string[] = [...editableEnrollmentStatuses, 'withdrawn' satisfies EnrollmentStatus];

/** A new enrolment starts today and active; an edit takes the stored values. */
export function enrollmentStartValues(stored?: Record<string, unknown> | null, today: string = todayISO()): EnrollmentFormValues {
  const values = Object.fromEntries(
    enrollmentFormFields.map((field) => [field, stored && stored[field] != null ? String(stored[field]) : ''])
  ) as EnrollmentFormValues;
  if (!values.enrollment_date) values.enrollment_date = today;
  if (!values.status) values.status = 'active';
  return values;
}

type Rule = (values: EnrollmentFormValues, today: string) => string | null;

const rules: Partial<Record<EnrollmentFormField, Rule[]>> = {
  category_id: [(v) => (v.category_id ? null : 'Categoria este obligatorie')],
  enrollment_date: [
    (v) => (v.enrollment_date ? null : 'Data înscrierii este obligatorie'),
    (v, today) => (v.enrollment_date > today ? 'Data înscrierii nu poate fi în viitor' : null)
  ],
  enrollment_number: [(v) => (v.enrollment_number.length > 50 ? 'Număr de înregistrare prea lung' : null)],
  arr_registry: [(v) => (v.arr_registry.length > 100 ? 'Registru ARR prea lung' : null)],
  completion_date: [
    (v) =>
      v.completion_date && v.enrollment_date && v.completion_date < v.enrollment_date
        ? 'Data finalizării trebuie să fie după data înscrierii'
        : null
  ],
  status: [(v) => (allStatuses.includes(v.status) ? null : 'Status invalid')],
  notes: [(v) => (v.notes.length > 2000 ? 'Notele sunt prea lungi' : null)]
};

export function enrollmentFieldMessage(field: EnrollmentFormField, values: EnrollmentFormValues, today: string = todayISO()): string {
  for (const rule of rules[field] ?? []) {
    const message = rule(values, today);
    if (message) return message;
  }
  return '';
}

export function validateEnrollment(values: EnrollmentFormValues, today: string = todayISO()): Partial<Record<EnrollmentFormField, string>> {
  const messages: Partial<Record<EnrollmentFormField, string>> = {};
  for (const field of enrollmentFormFields) {
    const message = enrollmentFieldMessage(field, values, today);
    if (message) messages[field] = message;
  }
  return messages;
}
