// The student file's reads: the student with its main service and group, its enrolments (through
// the enrolments service), its staff, its invoices with their instalments.
import { backendClient } from '$lib/session/backendClient';
import { fetchAllPages, type ReadAnswer } from './paging';
import type { InvoiceInstallment, InvoiceRow } from './invoices';
import { fetchAllInstallments } from './payments';
import { getStudentEnrollments } from './enrollments';

export type StudentFileRow = Record<string, any> & { id: string; school_id: string; first_name: string; last_name: string; status: string };

export interface BackendError {
  code?: string;
  message?: string;
}

export interface CategoryRef {
  id: string;
  code: string;
  name: string | null;
  base_price: number | null;
}

/** The student with its main service and its current group (with the group's series). */
export interface StudentFileHead {
  student: StudentFileRow;
  category: CategoryRef | null;
  group: { name: string; series: Record<string, unknown> | null } | null;
}

// The main service and the current group come with the student in one request.
const headColumns = [
  '*',
  'file_category:categories!students_category_id_fkey(*)',
  'file_group:groups!students_group_id_fkey(name, deleted_at, series(*))'
].join(', ');

/** The live student of the school with its main service and group, or the backend's error (PGRST116 when there is none). */
export async function readStudentFileHead(
  schoolId: string,
  studentId: string
): Promise<{ data: StudentFileHead | null; error: BackendError | null }> {
  const { data, error } = await backendClient
    .from('students')
    .select(headColumns)
    .eq('id', studentId)
    .eq('school_id', schoolId)
    .is('deleted_at', null)
    .single();
  if (error || !data) return { data: null, error: error ?? null };
  const { file_category, file_group, ...student } = data as unknown as StudentFileRow & {
    file_category: CategoryRef | null;
    file_group: { name: string; deleted_at: string | null; series: Record<string, unknown> | null } | null;
  };
  return {
    data: {
      student: student as StudentFileRow,
      category: file_category ?? null,
      group: file_group && !file_group.deleted_at ? { name: file_group.name, series: file_group.series ?? null } : null
    },
    error: null
  };
}

/** The file's first reads, started together: the student with its links, and its enrolments. */
export interface StudentFileReads {
  pair: string;
  head: ReturnType<typeof readStudentFileHead>;
  enrollments: ReturnType<typeof getStudentEnrollments>;
}

export function startStudentFileReads(schoolId: string, studentId: string): StudentFileReads {
  return {
    pair: `${schoolId}:${studentId}`,
    head: readStudentFileHead(schoolId, studentId),
    enrollments: getStudentEnrollments(schoolId, studentId)
  };
}

async function readById<T>(table: string, schoolId: string, id: string, columns = '*'): Promise<T | null> {
  const { data, error } = await backendClient.from(table).select(columns).eq('id', id).eq('school_id', schoolId).maybeSingle();
  if (error) throw error;
  return (data as T | null) ?? null;
}

/** A driving instructor's or theory teacher's row of the school, or null. */
export const readInstructor = (schoolId: string, id: string) => readById<Record<string, unknown>>('instructors', schoolId, id);

/** An invoice as the student file shows it. */
export type StudentInvoice = Omit<InvoiceRow, 'student_id' | 'payment_preset_id'>;

export type StudentInstallment = InvoiceInstallment;

/** The student's live invoices (newest first) and their live instalments (earliest due first). */
export async function readStudentInvoices(
  schoolId: string,
  studentId: string
): Promise<{ invoices: StudentInvoice[]; installments: StudentInstallment[] }> {
  const invoices = await fetchAllPages<StudentInvoice>(
    (from, to) =>
      backendClient
        .from('student_invoices')
        .select('*')
        .eq('school_id', schoolId)
        .eq('student_id', studentId)
        .is('deleted_at', null)
        .order('created_at', { ascending: false })
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<StudentInvoice>>
  );
  if (invoices.length === 0) return { invoices, installments: [] };
  const installments = await fetchAllInstallments<StudentInstallment>(schoolId, '*', { invoiceIds: invoices.map((i) => i.id) });
  installments.sort((a, b) =>
    a.due_date < b.due_date ? -1 : a.due_date > b.due_date ? 1 : a.installment_number - b.installment_number
  );
  return { invoices, installments };
}

/** The newest live invoice of one enrolment, or null. */
export async function readNewestEnrollmentInvoice(schoolId: string, enrollmentId: string): Promise<StudentInvoice | null> {
  const { data, error } = await backendClient
    .from('student_invoices')
    .select('*')
    .eq('school_id', schoolId)
    .eq('enrollment_id', enrollmentId)
    .is('deleted_at', null)
    .order('created_at', { ascending: false })
    .limit(1);
  if (error) throw error;
  return ((data ?? []) as StudentInvoice[])[0] ?? null;
}

