// The school's generated documents (student_documents): the lists of the documents tab,
// storing a generated document with its snapshot and its links, and deleting one.
import { backendClient } from '$lib/session/backendClient';
import { error as logError } from '$lib/helpers/logger';
import { toUserMessage } from '$lib/helpers/errors';
import type { DocumentSnapshot } from '$lib/documents/snapshot';
import { fetchAllSelected } from './schoolRows';
import { getEnrollmentDocumentIds, linkDocumentToEnrollments } from './documentEnrollments';

export interface StudentDocumentRow {
  id: string;
  school_id: string;
  student_id: string;
  template_id: string | null;
  document_type_id: string | null;
  document_name: string;
  file_path: string | null;
  generated_at: string;
  metadata: unknown;
  is_student_level: boolean;
  generated_by: string | null;
  created_at?: string;
  deleted_at?: string | null;
  /** The kind (document_template_types row). */
  document_type?: { id: string; name: string; description: string | null; display_context: string } | null;
  /** The template (document_templates row). */
  template?: { id: string; name: string; description: string | null; file_name: string | null; [column: string]: unknown } | null;
  [column: string]: unknown;
}

export const studentDocumentColumns =
  '*, document_type:document_template_types(*), template:document_templates(*)';

export interface DataAnswer<T> {
  data: T | null;
  error: unknown;
}

const newestFirst = (a: StudentDocumentRow, b: StudentDocumentRow): number =>
  a.generated_at < b.generated_at ? 1 : a.generated_at > b.generated_at ? -1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

/** The live documents linked to one enrolment, newest first. */
export async function getDocumentsForEnrollment(schoolId: string, enrollmentId: string): Promise<DataAnswer<StudentDocumentRow[]>> {
  try {
    const ids = await getEnrollmentDocumentIds(schoolId, enrollmentId);
    if (ids.length === 0) return { data: [], error: null };
    const rows = await fetchAllSelected<StudentDocumentRow>('student_documents', schoolId, studentDocumentColumns, {
      idColumn: 'id',
      ids
    });
    return { data: rows.sort(newestFirst), error: null };
  } catch (error) {
    logError('Error fetching documents for enrollment:', error);
    return { data: null, error };
  }
}

/** The student's live documents of the general group (not tied to an enrolment), newest first. */
export async function getStudentLevelDocuments(schoolId: string, studentId: string): Promise<DataAnswer<StudentDocumentRow[]>> {
  try {
    const rows = await fetchAllSelected<StudentDocumentRow>('student_documents', schoolId, studentDocumentColumns, {
      refine: (query) => query.eq('student_id', studentId).eq('is_student_level', true)
    });
    return { data: rows.sort(newestFirst), error: null };
  } catch (error) {
    logError('Error fetching student-level documents:', error);
    return { data: null, error };
  }
}

export interface NewStudentDocument {
  school_id: string;
  student_id: string;
  template_id: string | null;
  document_type_id: string | null;
  document_name: string;
  file_path?: string | null;
  generated_at?: string;
  metadata: DocumentSnapshot | null;
  is_student_level: boolean;
  generated_by?: string | null;
}

/** Inserts a document row; answers the new row or the backend's error. */
export async function insertStudentDocument(values: NewStudentDocument): Promise<DataAnswer<StudentDocumentRow>> {
  const row: Record<string, unknown> = {
    file_path: null,
    generated_at: new Date().toISOString(),
    ...values
  };
  if (row.generated_by === null || row.generated_by === undefined) delete row.generated_by;
  const { data, error } = await backendClient.from('student_documents').insert(row).select(studentDocumentColumns).single();
  if (error) logError('Error saving document:', error);
  return { data: (data as StudentDocumentRow | null) ?? null, error: error ?? null };
}

/** Replaces a document's snapshot (after it was made anew from current data). */
export async function updateDocumentSnapshot(schoolId: string, documentId: string, snapshot: DocumentSnapshot): Promise<{ error: unknown }> {
  const { error } = await backendClient
    .from('student_documents')
    .update({ metadata: snapshot })
    .eq('id', documentId)
    .eq('school_id', schoolId)
    .is('deleted_at', null);
  if (error) logError('Error updating document snapshot:', error);
  return { error: error ?? null };
}

export const documentNotDeletedMessage = 'Documentul nu a putut fi șters — nu a fost găsit sau nu aveți permisiuni.';

/** Deletes a document softly; a missing one, or one of another school, is an error. */
export async function softDeleteDocument(documentId: string): Promise<{ error: unknown }> {
  const { data, error } = await backendClient.rpc('soft_delete_document', { doc_id: documentId });
  if (error) return { error };
  if (data !== true) return { error: new Error(documentNotDeletedMessage) };
  return { error: null };
}

/** The step of storing a generated document that failed. */
export type StoreDocumentStep = 'insert' | 'link';

export interface StoredDocumentAnswer {
  /** The new row, also when only its links failed. */
  document: StudentDocumentRow | null;
  /** Null when every step succeeded; otherwise a Romanian text naming the failed step. */
  error: string | null;
  failedStep: StoreDocumentStep | null;
  cause: unknown;
}

export const documentInsertFailedPrefix = 'Documentul a fost generat, dar nu a fost salvat în dosarul cursantului: ';
export const documentLinkFailedPrefix = 'Documentul a fost salvat, dar nu a fost legat de serviciul cursantului: ';

/**
 * Stores a generated document: the row with its snapshot, then (for an enrolment's document)
 * its link to the enrolment. A failure of either step is answered with a text that names the
 * step, so that the page never shows it as a success.
 */
export async function storeGeneratedDocument(
  values: NewStudentDocument,
  enrollmentIds: readonly string[]
): Promise<StoredDocumentAnswer> {
  const inserted = await insertStudentDocument(values);
  if (inserted.error || !inserted.data) {
    const cause = inserted.error ?? new Error('no row');
    return { document: null, error: documentInsertFailedPrefix + toUserMessage(cause), failedStep: 'insert', cause };
  }
  if (enrollmentIds.length > 0) {
    const linked = await linkDocumentToEnrollments(values.school_id, inserted.data.id, [...enrollmentIds]);
    if (linked.error) {
      return {
        document: inserted.data,
        error: documentLinkFailedPrefix + toUserMessage(linked.error),
        failedStep: 'link',
        cause: linked.error
      };
    }
  }
  return { document: inserted.data, error: null, failedStep: null, cause: null };
}
