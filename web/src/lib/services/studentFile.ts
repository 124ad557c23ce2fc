// The student file's reads: the student, the codes of its active services, its main service
// and staff, its invoices with their instalments.
import { backendClient } from '$lib/session/backendClient';
import { fetchAllPages, type ReadAnswer } from './paging';
import type { InvoiceInstallment, InvoiceRow } from './invoices';
import { fetchAllInstallments } from './payments';

export type StudentFileRow = Record<string, any> & { id: string; school_id: string; first_name: string; last_name: string; status: string };

export interface BackendError {
  code?: string;
  message?: string;
}

/** The live student of the school, or the backend's error (PGRST116 when there is none). */
export async function readStudent(schoolId: string, studentId: string): Promise<{ data: StudentFileRow | null; error: BackendError | null }> {
  const { data, error } = await backendClient
    .from('students')
    .select('*')
    .eq('id', studentId)
    .eq('school_id', schoolId)
    .is('deleted_at', null)
    .single();
  return { data: (data as StudentFileRow | null) ?? null, error: error ?? null };
}

/** The distinct service codes of the student's live active enrolments, by enrolment date. */
export async function readActiveServiceCodes(schoolId: string, studentId: string): Promise<string[]> {
  const { data, error } = await backendClient
    .from('student_enrollments')
    .select('enrollment_date, category:categories(code)')
    .eq('school_id', schoolId)
    .eq('student_id', studentId)
    .eq('status', 'active')
    .is('deleted_at', null)
    .order('enrollment_date', { ascending: true })
    .order('id', { ascending: true });
  if (error) throw error;
  const codes: string[] = [];
  for (const row of (data ?? []) as unknown as Array<{ category: { code: string | null } | null }>) {
    const code = row.category?.code;
    if (code && !codes.includes(code)) codes.push(code);
  }
  return codes;
}

async function readById<T>(table: string, schoolId: string, id: string, columns = '*'): Promise<T | null> {
  const { data, error } = await backendClient.from(table).select(columns).eq('id', id).eq('school_id', schoolId).maybeSingle();
  if (error) throw error;
  return (data as T | null) ?? null;
}

export interface CategoryRef {
  id: string;
  code: string;
  name: string | null;
  base_price: number | null;
}

export const readCategory = (schoolId: string, id: string) => readById<CategoryRef>('categories', schoolId, id);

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

