// Saving the student form: the duplicate-CNP check, the row, and for a new student with a
// default service its first enrolment and an invoice with its instalments.
import { backendClient } from '$lib/session/backendClient';
import { getCurrentAppUserId } from '$lib/session/appUser';
import { computeDueDates, splitInstallments } from '$lib/helpers/money';
import { duplicateCnpMessage, isDuplicateCnpError, toUserMessage } from '$lib/helpers/errors';
import { todayISO } from '$lib/helpers/dates';
import { error as logError } from '$lib/helpers/logger';
import { showToast } from '$lib/stores/toasts';
import { createEnrollment } from '$lib/services/enrollments';
import { createInvoiceWithInstallments } from '$lib/services/invoices';
import type { PaymentPresetRow } from '$lib/services/paymentPresets';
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

async function countSameCnp(schoolId: string, cnp: string, studentId?: string | null): Promise<number> {
  let query = backendClient
    .from('students')
    .select('id', { count: 'exact', head: true })
    .eq('school_id', schoolId)
    .eq('cnp', cnp)
    .is('deleted_at', null);
  if (studentId) query = query.neq('id', studentId);
  const { count, error } = await query;
  if (error) throw error;
  return count ?? 0;
}

/** Saves the student; throws StudentSaveError or the backend's error. Answers the saved row. */
export async function saveStudent(input: SaveInput): Promise<Record<string, unknown>> {
  const { data: auth } = await backendClient.auth.getUser();
  if (!auth?.user) throw new StudentSaveError(noUserMessage);
  const actor = await getCurrentAppUserId();
  const schoolId = input.schoolId;
  if (!schoolId) throw new StudentSaveError(noSchoolMessage);

  const row = studentRow(input.values, schoolId);
  if (row.cnp && (await countSameCnp(schoolId, row.cnp, input.studentId)) > 0) {
    throw new StudentSaveError(duplicateCnpMessage, true);
  }

  let saved: Record<string, unknown>;
  try {
    if (input.studentId) {
      // An edit never invents a status the student did not have.
      const changes: Record<string, unknown> = { ...row, updated_by: actor };
      if (changes.status === null) delete changes.status;
      const { data, error } = await backendClient.from('students').update(changes).eq('id', input.studentId).select('*').single();
      if (error) throw error;
      saved = data as Record<string, unknown>;
    } else {
      const { data, error } = await backendClient
        .from('students')
        .insert({ ...row, created_by: actor, updated_by: actor })
        .select('*')
        .single();
      if (error) throw error;
      saved = data as Record<string, unknown>;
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
  const { data: enrollment, error } = await createEnrollment(schoolId, {
    student_id: studentId,
    category_id: row.category_id as string,
    enrollment_date: row.enrollment_date,
    enrollment_number: row.enrollment_number,
    arr_registry: row.arr_registry,
    completion_date: row.completion_date,
    status: row.status || 'active',
    instructor_id: row.instructor_id,
    professor_id: row.professor_id,
    group_id: row.group_id
  });
  if (error) logError('Error creating the first enrollment:', error);
  await createPaymentStructure(schoolId, studentId, row.category_id as string, enrollment?.id ?? null, presetId);
}

async function pickPreset(schoolId: string, presetId: string | null): Promise<PaymentPresetRow | null> {
  if (presetId) {
    const { data } = await backendClient
      .from('payment_presets')
      .select('*')
      .eq('id', presetId)
      .eq('is_active', true)
      .is('deleted_at', null)
      .maybeSingle();
    if (data) return data as PaymentPresetRow;
  }
  const { data, error } = await backendClient
    .from('payment_presets')
    .select('*')
    .eq('school_id', schoolId)
    .eq('is_default', true)
    .eq('is_active', true)
    .is('deleted_at', null)
    .maybeSingle();
  if (error) logError('Error reading the default payment preset:', error);
  return (data as PaymentPresetRow | null) ?? null;
}

/**
 * The invoice of the student's service, split by the preset in whole bani with the remainder
 * on the last instalment, written with its instalments in one transaction.
 */
export async function createPaymentStructure(
  schoolId: string,
  studentId: string,
  categoryId: string,
  enrollmentId: string | null,
  presetId: string | null
): Promise<void> {
  const preset = await pickPreset(schoolId, presetId);
  if (!preset) {
    logError('No payment preset for the new student; no invoice created');
    return;
  }
  const { data: service, error } = await backendClient.from('categories').select('base_price').eq('id', categoryId).single();
  if (error || !service) {
    logError('The service price could not be read; no invoice created', error);
    return;
  }
  const price = Number((service as { base_price: number | string }).base_price);
  const today = todayISO();
  const amounts = splitInstallments(price, preset.installments);
  const dueDates = computeDueDates(today, preset.installments);
  try {
    await createInvoiceWithInstallments({
      schoolId,
      studentId,
      enrollmentId,
      invoiceDate: today,
      basePrice: price,
      discountType: null,
      discountValue: 0,
      discountReason: null,
      totalPrice: price,
      paymentPresetId: preset.id,
      installments: amounts.map((amount, index) => ({ amount, due_date: dueDates[index] }))
    });
  } catch (caught) {
    logError('The invoice of the new student could not be created:', caught);
    showToast(toUserMessage(caught, 'Factura nu a putut fi creată: numărul facturii nu a putut fi alocat'), 'error');
  }
}
