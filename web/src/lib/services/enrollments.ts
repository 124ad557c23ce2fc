// Enrolments: a student's training in one service. Every operation answers a pair of data and
// error instead of throwing (the withdrawal preview excepted); changes are audited after
// they have succeeded.
// Every change of money owed or paid drops the home page's figures, wherever it is made.
import { invalidateDashboardCache } from './dashboard';
import { backendClient } from '$lib/session/backendClient';
import { getCurrentAppUserId } from '$lib/session/appUser';
import { writeAuditLog } from '$lib/session/audit';
import { todayISO } from '$lib/helpers/dates';
import { error as logError } from '$lib/helpers/logger';
import { generateEnrollmentNumber } from './students';
import { showToast } from '$lib/stores/toasts';
import { computeWithdrawalPreview, type PreviewInstallmentRow, type WithdrawalPreview } from '$lib/enrollments/rules';
import { fetchAllPages, type ReadAnswer } from './paging';
import { checkGroupCapacity, getSchoolGroupSettings, nextGroupWithRoom, type Result } from './series';

export type { Result };

export const enrollmentNotFoundMessage = 'Enrollment not found';

export interface EnrollmentRow {
  id: string;
  school_id: string;
  student_id: string;
  category_id: string;
  enrollment_date: string;
  enrollment_number: string | null;
  arr_registry: string | null;
  completion_date: string | null;
  status: string;
  instructor_id: string | null;
  professor_id: string | null;
  vehicle_id: string | null;
  trailer_id: string | null;
  group_id: string | null;
  notes: string | null;
  withdrawn_on: string | null;
  withdrawal_reason: string | null;
  withdrawal_snapshot: unknown;
  created_by: string | null;
  updated_by: string | null;
  created_at: string;
  deleted_at: string | null;
}

export interface EnrollmentView extends EnrollmentRow {
  category: Record<string, unknown> | null;
  instructor: Record<string, unknown> | null;
  professor: Record<string, unknown> | null;
  vehicle: Record<string, unknown> | null;
  trailer: Record<string, unknown> | null;
  group: (Record<string, unknown> & { series: Record<string, unknown> | null }) | null;
}

export interface EnrollmentFields {
  student_id: string;
  category_id: string;
  enrollment_date?: string | null;
  enrollment_number?: string | null;
  arr_registry?: string | null;
  completion_date?: string | null;
  status?: string | null;
  instructor_id?: string | null;
  professor_id?: string | null;
  vehicle_id?: string | null;
  trailer_id?: string | null;
  group_id?: string | null;
  notes?: string | null;
}

const viewColumns = [
  '*',
  'category:categories(*)',
  'instructor:instructors!student_enrollments_instructor_id_fkey(*)',
  'professor:instructors!student_enrollments_professor_id_fkey(*)',
  'vehicle:vehicles!student_enrollments_vehicle_id_fkey(*)',
  'trailer:vehicles!student_enrollments_trailer_id_fkey(*)',
  'group:groups(*, series(*))'
].join(', ');

async function attempt<T>(what: string, work: () => Promise<T>): Promise<Result<T>> {
  try {
    return { data: await work(), error: null };
  } catch (caught) {
    logError(`[enrollments] ${what} failed`, caught);
    return { data: null, error: caught };
  }
}

function must<T>(answer: { data: T | null; error: unknown }): T {
  if (answer.error) throw answer.error;
  return answer.data as T;
}

const orNull = <T>(value: T | '' | null | undefined): T | null => (value === '' || value === undefined ? null : value);

/** The student's live enrolments in the school, newest enrolment date first, then newest created. */
export function getStudentEnrollments(schoolId: string, studentId: string): Promise<Result<EnrollmentView[]>> {
  return attempt('getStudentEnrollments', async () =>
    must(
      await backendClient
        .from('student_enrollments')
        .select(viewColumns)
        .eq('school_id', schoolId)
        .eq('student_id', studentId)
        .is('deleted_at', null)
        .order('enrollment_date', { ascending: false })
        .order('created_at', { ascending: false })
    ) as unknown as EnrollmentView[]
  );
}

/**
 * The group an enrolment goes into: the chosen one, or, when it is full and the school opens
 * groups by itself, the series' next group with room (opened by the backend when there is
 * none; the series is locked meanwhile, so two enrolments into one full group open one group).
 * Any failure keeps the chosen group.
 */
export async function groupWithRoom(groupId: string, schoolId: string): Promise<string> {
  const capacity = await checkGroupCapacity(groupId);
  if (capacity.error || !capacity.data?.isAtCapacity || !capacity.data.seriesId) return groupId;
  const settings = await getSchoolGroupSettings(schoolId);
  if (settings.error || !settings.data?.auto_create_groups) return groupId;
  const next = await nextGroupWithRoom(groupId, schoolId, settings.data.max_students_per_group || null);
  if (next.error || !next.data || next.data.id === groupId) return groupId;
  showToast(`Grupa ${next.data.group_number} a fost creată automat`, 'info');
  return next.data.id;
}

export function createEnrollment(schoolId: string, fields: EnrollmentFields): Promise<Result<EnrollmentRow>> {
  return attempt('createEnrollment', async () => {
    const actor = await getCurrentAppUserId();
    const groupId = fields.group_id ? await groupWithRoom(fields.group_id, schoolId) : null;
    const row = must(
      await backendClient
        .from('student_enrollments')
        .insert({
          school_id: schoolId,
          student_id: fields.student_id,
          category_id: fields.category_id,
          enrollment_date: fields.enrollment_date || todayISO(),
          enrollment_number: orNull(fields.enrollment_number),
          arr_registry: orNull(fields.arr_registry),
          completion_date: orNull(fields.completion_date),
          status: fields.status || 'active',
          instructor_id: orNull(fields.instructor_id),
          professor_id: orNull(fields.professor_id),
          vehicle_id: orNull(fields.vehicle_id),
          trailer_id: orNull(fields.trailer_id),
          group_id: groupId,
          notes: orNull(fields.notes),
          created_by: actor
        })
        .select('*')
        .single()
    ) as EnrollmentRow;
    await writeAuditLog(schoolId, actor, 'student_enrollments', row.id, 'create', null, row);
    return row;
  });
}

async function liveEnrollment(id: string): Promise<EnrollmentRow> {
  const row = must(
    await backendClient.from('student_enrollments').select('*').eq('id', id).is('deleted_at', null).maybeSingle()
  ) as EnrollmentRow | null;
  if (!row) throw new Error(enrollmentNotFoundMessage);
  return row;
}

export function updateEnrollment(id: string, changes: Partial<EnrollmentFields>): Promise<Result<EnrollmentRow>> {
  return attempt('updateEnrollment', async () => {
    const actor = await getCurrentAppUserId();
    const current = await liveEnrollment(id);
    const values: Record<string, unknown> = { ...changes };
    if (changes.group_id && changes.group_id !== current.group_id) {
      values.group_id = await groupWithRoom(changes.group_id, current.school_id);
    }
    const row = must(
      await backendClient
        .from('student_enrollments')
        .update({ ...values, updated_by: actor })
        .eq('id', id)
        .select('*')
        .single()
    ) as EnrollmentRow;
    await writeAuditLog(current.school_id, actor, 'student_enrollments', id, 'update', current, row);
    return row;
  });
}

/** Archives an enrolment; its invoices and documents stay. */
export function deleteEnrollment(id: string): Promise<Result<true>> {
  return attempt('deleteEnrollment', async () => {
    const actor = await getCurrentAppUserId();
    const current = await liveEnrollment(id);
    const { error } = await backendClient
      .from('student_enrollments')
      .update({ deleted_at: new Date().toISOString(), updated_by: actor })
      .eq('id', id)
      .is('deleted_at', null);
    if (error) throw error;
    await writeAuditLog(current.school_id, actor, 'student_enrollments', id, 'delete', current, null);
    return true as const;
  });
}

/** The registration number the next enrolment would be given (the backend gives it on insert). */
export function nextEnrollmentNumber(schoolId: string): Promise<Result<string>> {
  return attempt('nextEnrollmentNumber', () => generateEnrollmentNumber(schoolId));
}

/** What withdrawing the enrolment keeps and cancels. Throws the backend's error. */
export async function getWithdrawalPreview(enrollmentId: string, schoolId: string): Promise<WithdrawalPreview> {
  const rows = await fetchAllPages<PreviewInstallmentRow>(
    (from, to) =>
      backendClient
        .from('payment_schedule')
        .select('id, installment_number, amount, paid_amount, status, due_date, student_invoices!inner(id)')
        .eq('school_id', schoolId)
        .eq('student_invoices.enrollment_id', enrollmentId)
        .is('deleted_at', null)
        .is('student_invoices.deleted_at', null)
        .order('installment_number', { ascending: true })
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<PreviewInstallmentRow>>
  );
  return computeWithdrawalPreview(rows);
}

/** The procedure's own refusal keeps its code and message, for the error mapper. */
function procedureError(error: { message?: string; code?: string } | null): Error & { code?: string } {
  const wrapped = new Error(error?.message ?? '') as Error & { code?: string };
  wrapped.code = error?.code;
  return wrapped;
}

export function withdrawEnrollment(
  enrollmentId: string,
  withdrawnOn: string,
  reason: string
): Promise<Result<{ cancelled_total: number }>> {
  return attempt('withdrawEnrollment', async () => {
    const { data, error } = await backendClient.rpc('withdraw_enrollment', {
      p_enrollment_id: enrollmentId,
      p_withdrawn_on: withdrawnOn,
      p_reason: reason
    });
    if (error) throw procedureError(error);
    invalidateDashboardCache();
    return data as { cancelled_total: number };
  });
}

export function undoWithdrawal(enrollmentId: string): Promise<Result<{ restored_total: number }>> {
  return attempt('undoWithdrawal', async () => {
    const { data, error } = await backendClient.rpc('undo_enrollment_withdrawal', { p_enrollment_id: enrollmentId });
    if (error) throw procedureError(error);
    invalidateDashboardCache();
    return data as { restored_total: number };
  });
}

export { pickDefaultEnrollment, needsTrailer, vehicleFits, vehicleAssignment } from '$lib/enrollments/rules';
