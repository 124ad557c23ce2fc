// The student file's reads: the student with its main service and group, its enrolments (through
// the enrolments service), its staff, its invoices with their instalments.
import { backendClient } from '$lib/session/backendClient';
import { fetchAllPages, type ReadAnswer } from './paging';
import type { InvoiceInstallment, InvoiceRow } from './invoices';
import { getStudentEnrollments } from './enrollments';

export type StudentFileRow = Record<string, any> & { id: string; school_id: string; first_name: string; last_name: string; status: string };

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

/**
 * The live student of the school with its main service and group; null when there is no answer
 * row. A failed read throws the backend's error (PGRST116 when the school has no such student).
 */
export async function readStudentFileHead(schoolId: string, studentId: string): Promise<StudentFileHead | null> {
  const { data, error } = await backendClient
    .from('students')
    .select(headColumns)
    .eq('id', studentId)
    .eq('school_id', schoolId)
    .is('deleted_at', null)
    .single();
  if (error) throw error;
  if (!data) return null;
  const { file_category, file_group, ...student } = data as unknown as StudentFileRow & {
    file_category: CategoryRef | null;
    file_group: { name: string; deleted_at: string | null; series: Record<string, unknown> | null } | null;
  };
  return {
    student: student as StudentFileRow,
    category: file_category ?? null,
    group: file_group && !file_group.deleted_at ? { name: file_group.name, series: file_group.series ?? null } : null
  };
}

/**
 * The file's first reads, started together: the student with its links, its enrolments, and its
 * invoices with their instalments (the payments tab takes them when it is first shown, so that
 * its two chained reads are not left until the user opens it).
 */
export interface StudentFileReads {
  pair: string;
  head: ReturnType<typeof readStudentFileHead>;
  enrollments: ReturnType<typeof getStudentEnrollments>;
  invoices: ReturnType<typeof readStudentInvoices>;
}

export function startStudentFileReads(schoolId: string, studentId: string): StudentFileReads {
  const head = readStudentFileHead(schoolId, studentId);
  const invoices = readStudentInvoices(schoolId, studentId);
  // Their failures are shown by the file and the payments tab when they take the answers; reads
  // left untaken (a cancelled navigation, a tab never opened) must not leave a rejection unhandled.
  head.catch(() => undefined);
  invoices.catch(() => undefined);
  return {
    pair: `${schoolId}:${studentId}`,
    head,
    enrollments: getStudentEnrollments(schoolId, studentId),
    invoices
  };
}

// Reads started by the click that opens a file, while the file's code may still be loading; the
// file's load takes them instead of starting its own.
let early: StudentFileReads | null = null;

/** Starts the file's first reads at the start of a navigation to it; returns them. */
export function startStudentFileReadsEarly(schoolId: string, studentId: string): StudentFileReads {
  early = startStudentFileReads(schoolId, studentId);
  return early;
}

/** Forgets early reads no load took (the navigation was cancelled or failed), unless newer ones replaced them. */
export function dropEarlyStudentFileReads(reads: StudentFileReads): void {
  if (early === reads) early = null;
}

/** The file's first reads: those the navigation started when they are of this student, else new ones. */
export function takeStudentFileReads(schoolId: string, studentId: string): StudentFileReads {
  const pair = `${schoolId}:${studentId}`;
  const reads = early?.pair === pair ? early : startStudentFileReads(schoolId, studentId);
  early = null;
  return reads;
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

/**
 * The student's live invoices (newest first) and their live instalments (earliest due first), in
 * one request: the instalments come embedded in their invoices instead of in a second read that
 * would wait for the first.
 */
export async function readStudentInvoices(
  schoolId: string,
  studentId: string
): Promise<{ invoices: StudentInvoice[]; installments: StudentInstallment[] }> {
  const rows = await fetchAllPages<StudentInvoice & { payment_schedule: StudentInstallment[] | null }>(
    (from, to) =>
      backendClient
        .from('student_invoices')
        .select('*, payment_schedule(*)')
        .eq('school_id', schoolId)
        .eq('student_id', studentId)
        .is('deleted_at', null)
        .is('payment_schedule.deleted_at', null)
        .order('created_at', { ascending: false })
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<StudentInvoice & { payment_schedule: StudentInstallment[] | null }>>
  );
  const invoices: StudentInvoice[] = [];
  const installments: StudentInstallment[] = [];
  for (const { payment_schedule, ...invoice } of rows) {
    invoices.push(invoice);
    installments.push(...(payment_schedule ?? []));
  }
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

