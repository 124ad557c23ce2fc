// The school's students as the list, the home page and the archive action read and write them.
import { backendClient } from '$lib/session/backendClient';
import { getCurrentAppUserId } from '$lib/session/appUser';
import { writeAuditLog } from '$lib/session/audit';
import { notFoundMessage, toUserMessage } from '$lib/helpers/errors';
import { fetchAllPages, fetchAllPagesInParallel, type CountedReadAnswer, type ReadAnswer } from './paging';
import { quotedFilterValue } from './reportFigures';

export interface EnrollmentCategory {
  category: { id: string; code: string } | null;
}

/** A `students` row with its live enrolments, each reduced to the category of its service. */
export interface StudentRow {
  id: string;
  school_id: string;
  first_name: string;
  last_name: string;
  cnp: string | null;
  phone: string | null;
  email: string | null;
  enrollment_number: string | null;
  enrollment_date: string | null;
  status: string;
  id_expiry_date: string | null;
  medical_certificate_valid_until: string | null;
  criminal_record_valid_until: string | null;
  created_at: string;
  student_enrollments: EnrollmentCategory[];
  [column: string]: unknown;
}

export interface RecentStudent {
  id: string;
  first_name: string;
  last_name: string;
  enrollment_date: string | null;
  status: string;
}

export const studentListColumns = '*, student_enrollments(category:categories(id, code))';

/**
 * Every live student of the school with its live enrolments, newest first, past the backend's
 * row cap: ranges of 1000 in a unique order (creation time, then id), those after the first
 * requested together.
 */
export function fetchStudentList(schoolId: string): Promise<StudentRow[]> {
  return fetchAllPagesInParallel<StudentRow>(
    (from, to, withCount) =>
      backendClient
        .from('students')
        .select(studentListColumns, withCount ? { count: 'exact' } : undefined)
        .eq('school_id', schoolId)
        .is('deleted_at', null)
        .is('student_enrollments.deleted_at', null)
        .order('created_at', { ascending: false })
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<CountedReadAnswer<StudentRow>>
  );
}

/** The exact number of the school's live students, optionally of one status. */
export async function countStudents(schoolId: string, status?: string): Promise<number> {
  let query = backendClient
    .from('students')
    .select('id', { count: 'exact', head: true })
    .eq('school_id', schoolId)
    .is('deleted_at', null);
  if (status) query = query.eq('status', status);
  const { count, error } = await query;
  if (error) throw error;
  return count ?? 0;
}

/** The school's most recently created live students, in the list's order. */
export async function fetchRecentStudents(schoolId: string, limit = 5): Promise<RecentStudent[]> {
  const { data, error } = await backendClient
    .from('students')
    .select('id, first_name, last_name, enrollment_date, status')
    .eq('school_id', schoolId)
    .is('deleted_at', null)
    .order('created_at', { ascending: false })
    .order('id', { ascending: true })
    .limit(limit);
  if (error) throw error;
  return (data ?? []) as RecentStudent[];
}

export const archiveNotFoundMessage = 'Cursantul nu a putut fi arhivat. Reîncărcați pagina și încercați din nou.';

/**
 * Archives a student: first its live enrolments (one audit record each), then the student
 * row, all stamped with one moment. When the student row is not archived the enrolments stay
 * archived; archiving again then finds only the student row left to do.
 */
export async function archiveStudent(schoolId: string, studentId: string): Promise<void> {
  const actor = await getCurrentAppUserId();
  const archivedAt = new Date().toISOString();
  const stamp = { deleted_at: archivedAt, updated_by: actor };

  const { data: enrollments, error: enrollmentsError } = await backendClient
    .from('student_enrollments')
    .update(stamp)
    .eq('student_id', studentId)
    .eq('school_id', schoolId)
    .is('deleted_at', null)
    .select('id');
  if (enrollmentsError) throw enrollmentsError;

  for (const { id } of (enrollments ?? []) as Array<{ id: string }>) {
    await writeAuditLog(
      schoolId,
      actor,
      'student_enrollments',
      id,
      'delete',
      { deleted_at: null, student_id: studentId },
      { deleted_at: archivedAt, student_id: studentId }
    );
  }

  const { data: students, error: studentError } = await backendClient
    .from('students')
    .update(stamp)
    .eq('id', studentId)
    .eq('school_id', schoolId)
    .is('deleted_at', null)
    .select('id');
  if (studentError) throw studentError;
  if (!students || students.length === 0) throw new Error(archiveNotFoundMessage);
}

export interface StudentSearchResult {
  id: string;
  first_name: string;
  last_name: string;
  cnp: string | null;
  phone: string | null;
  email: string | null;
}

/**
 * At most 10 live active students of the school whose first name, last name or CNP contains the
 * text, case-insensitively. The text is matched literally: it is sent quoted, so commas,
 * parentheses, quotes and backslashes never change the filter, and the pattern characters
 * "%", "_" and "\" are escaped.
 */
export async function searchActiveStudents(schoolId: string, text: string): Promise<StudentSearchResult[]> {
  const pattern = `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
  const value = quotedFilterValue(pattern);
  const { data, error } = await backendClient
    .from('students')
    .select('id, first_name, last_name, cnp, phone, email')
    .eq('school_id', schoolId)
    .eq('status', 'active')
    .is('deleted_at', null)
    .or(`first_name.ilike.${value},last_name.ilike.${value},cnp.ilike.${value}`)
    .order('last_name', { ascending: true })
    .order('id', { ascending: true })
    .limit(10);
  if (error) throw error;
  return (data ?? []) as StudentSearchResult[];
}

export const studentNotFoundMessage = 'Cursantul nu a fost găsit';
export const studentReadFallback = 'Nu s-a putut încărca cursantul';

/** One live student of the school for its pages: a missing row or a malformed id reads as "not found". */
export async function loadStudentForPage(schoolId: string, id: string): Promise<{ student: Record<string, unknown> | null; message: string }> {
  const { data, error } = await backendClient
    .from('students')
    .select('*')
    .eq('school_id', schoolId)
    .eq('id', id)
    .is('deleted_at', null)
    .single();
  if (error || !data) {
    const message = notFoundMessage(error, { missing: studentNotFoundMessage }) ?? toUserMessage(error, studentReadFallback);
    return { student: null, message };
  }
  return { student: data as Record<string, unknown>, message: '' };
}

/** How many live students of the school carry this CNP, the edited one left out. Throws. */
export async function countStudentsWithCnp(schoolId: string, cnp: string, exceptId?: string | null): Promise<number> {
  let query = backendClient
    .from('students')
    .select('id', { count: 'exact', head: true })
    .eq('school_id', schoolId)
    .eq('cnp', cnp)
    .is('deleted_at', null);
  if (exceptId) query = query.neq('id', exceptId);
  const { count, error } = await query;
  if (error) throw error;
  return count ?? 0;
}

/** Writes a new student; answers the stored row. Throws the backend's error. */
export async function insertStudent(row: Record<string, unknown>): Promise<Record<string, unknown>> {
  const { data, error } = await backendClient.from('students').insert(row).select('*').single();
  if (error) throw error;
  return data as Record<string, unknown>;
}

/** Changes a student; answers the stored row. Throws the backend's error. */
export async function updateStudent(id: string, changes: Record<string, unknown>): Promise<Record<string, unknown>> {
  const { data, error } = await backendClient.from('students').update(changes).eq('id', id).select('*').single();
  if (error) throw error;
  return data as Record<string, unknown>;
}

/**
 * The registration number the school's next student or enrolment would be given. Only a
 * proposal: the backend gives the number when the row is written. Throws.
 */
export async function generateEnrollmentNumber(schoolId: string): Promise<string> {
  const { data, error } = await backendClient.rpc('proposed_registration_number', { p_school_id: schoolId });
  if (error) throw error;
  return String(data);
}
