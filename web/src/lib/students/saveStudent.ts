// Saving the student form: the duplicate-CNP check, the row, and for a new student with a
// default service its first enrolment and an invoice with its instalments.
import { getCurrentAppUserId, hasSignedInAccount } from '$lib/session/appUser';
import { duplicateCnpMessage, isDuplicateCnpError, toUserMessage } from '$lib/helpers/errors';
import { todayISO } from '$lib/helpers/dates';
import { error as logError } from '$lib/helpers/logger';
import { showToast } from '$lib/stores/toasts';
import { createEnrollment } from '$lib/services/enrollments';
import { createInvoiceWithInstallments } from '$lib/services/invoices';
import { invoicePlan } from '$lib/payments/paymentStructure';
import { readUsablePreset, type PaymentPresetRow } from '$lib/services/paymentPresets';
import { readServicePrice } from '$lib/services/categories';
import { countStudentsWithCnp, insertStudent, updateStudent } from '$lib/services/students';
import { studentRow, type StudentValues } from './studentFormRules';

export const noUserMessage = 'Utilizator neautentificat';
export const noSchoolMessage = 'ID-ul școlii lipsește. Vă rugăm să contactați administratorul.';

/** A refusal the form shows as it stands, optionally on the CNP field. */
export class StudentSaveError extends Error {
  constructor(message: string, readonly onCnp = false) {
    super(message);
  }
}

export interface SaveInput {
  values: StudentValues;
  schoolId: string | null | undefined;
  /** The edited student, or none for a new one. */
  studentId?: string | null;
  presetId?: string | null;
}

/** Saves the student; throws StudentSaveError or the backend's error. Answers the saved row. */
export async function saveStudent(input: SaveInput): Promise<Record<string, unknown>> {
  const schoolId = input.schoolId;
  const row = schoolId ? studentRow(input.values, schoolId) : null;
  // The account check and the duplicate-CNP count go out together; the account is judged first.
  const signedIn = hasSignedInAccount();
  const sameCnp = schoolId && row?.cnp ? countStudentsWithCnp(schoolId, row.cnp, input.studentId) : Promise.resolve(0);
  sameCnp.catch(() => undefined);
  if (!(await signedIn)) throw new StudentSaveError(noUserMessage);
  const actor = await getCurrentAppUserId();
  if (!schoolId || !row) throw new StudentSaveError(noSchoolMessage);
  if ((await sameCnp) > 0) throw new StudentSaveError(duplicateCnpMessage, true);

  let saved: Record<string, unknown>;
  try {
    if (input.studentId) {
      // An edit never invents a status the student did not have.
      const changes: Record<string, unknown> = { ...row, updated_by: actor };
      if (changes.status === null) delete changes.status;
      saved = await updateStudent(input.studentId, changes);
    } else {
      // The backend gives the registration number when the row is written: a number proposed
      // to two forms at once is given to one of them only.
      saved = await insertStudent({ ...row, enrollment_number: null, created_by: actor, updated_by: actor });
    }
  } catch (caught) {
    if (isDuplicateCnpError(caught)) throw new StudentSaveError(duplicateCnpMessage, true);
    throw caught;
  }

  if (!input.studentId && row.category_id) await openFirstEnrollment(schoolId, saved, row, input.presetId ?? null);
  return saved;
}

/** The first enrolment and its invoice; failures here never undo the student. */
async function openFirstEnrollment(
  schoolId: string,
  student: Record<string, unknown>,
  row: Record<string, string | null>,
  presetId: string | null
): Promise<void> {
  const studentId = String(student.id);
  const categoryId = row.category_id as string;
  // The invoice's preset and price do not depend on the enrolment: they are read meanwhile.
  const pricing = readPricing(schoolId, categoryId, presetId);
  const { data: enrollment, error } = await createEnrollment(schoolId, {
    student_id: studentId,
    category_id: categoryId,
    enrollment_date: row.enrollment_date,
    // The first enrolment carries the number the student was given.
    enrollment_number: typeof student.enrollment_number === 'string' ? student.enrollment_number : null,
    arr_registry: row.arr_registry,
    completion_date: row.completion_date,
    status: row.status || 'active',
    instructor_id: row.instructor_id,
    professor_id: row.professor_id,
    group_id: row.group_id
  });
  if (error) logError('Error creating the first enrollment:', error);
  await writePaymentStructure(schoolId, studentId, enrollment?.id ?? null, await pricing);
}

interface Pricing {
  preset: PaymentPresetRow | null;
  price: number | null;
}

async function readPricing(schoolId: string, categoryId: string, presetId: string | null): Promise<Pricing> {
  const [preset, price] = await Promise.all([
    readUsablePreset(schoolId, presetId),
    readServicePrice(categoryId).catch((cause) => {
      logError('The service price could not be read; no invoice created', cause);
      return null;
    })
  ]);
  return { preset, price };
}

/**
 * The invoice of the student's service, split by the preset in whole bani with the remainder
 * on the last instalment, written with its instalments in one transaction.
 */
async function writePaymentStructure(schoolId: string, studentId: string, enrollmentId: string | null, { preset, price }: Pricing): Promise<void> {
  if (!preset) {
    logError('No payment preset for the new student; no invoice created');
    return;
  }
  if (price === null) return;
  const today = todayISO();
  try {
    await createInvoiceWithInstallments({
      schoolId,
      studentId,
      enrollmentId,
      invoiceDate: today,
      ...invoicePlan({ basePrice: price, preset, startDate: today })
    });
  } catch (caught) {
    logError('The invoice of the new student could not be created:', caught);
    showToast(toUserMessage(caught, 'Factura nu a putut fi creată: numărul facturii nu a putut fi alocat'), 'error');
  }
}
