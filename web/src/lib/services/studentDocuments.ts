// The school's generated documents (student_documents): the lists of the documents tab,
// storing a generated document with its snapshot and its links, and deleting one. Every
// function throws on failure (the backend's error, read by the error mapper).
import { backendClient } from '$lib/session/backendClient';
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

const newestFirst = (a: StudentDocumentRow, b: StudentDocumentRow): number =>
  a.generated_at < b.generated_at ? 1 : a.generated_at > b.generated_at ? -1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;

/** The live documents linked to one enrolment, newest first. */
export async function getDocumentsForEnrollment(schoolId: string, enrollmentId: string): Promise<StudentDocumentRow[]> {
  const ids = await getEnrollmentDocumentIds(schoolId, enrollmentId);
  if (ids.length === 0) return [];
  const rows = await fetchAllSelected<StudentDocumentRow>('student_documents', schoolId, studentDocumentColumns, {
    idColumn: 'id',
    ids
  });
  return rows.sort(newestFirst);
}

/** The student's live documents of the general group (not tied to an enrolment), newest first. */
export async function getStudentLevelDocuments(schoolId: string, studentId: string): Promise<StudentDocumentRow[]> {
  const rows = await fetchAllSelected<StudentDocumentRow>('student_documents', schoolId, studentDocumentColumns, {
    refine: (query) => query.eq('student_id', studentId).eq('is_student_level', true)
  });
  return rows.sort(newestFirst);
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

/** Inserts a document row; answers the new row. */
export async function insertStudentDocument(values: NewStudentDocument): Promise<StudentDocumentRow> {
  const row: Record<string, unknown> = {
    file_path: null,
    generated_at: new Date().toISOString(),
    ...values
  };
  if (row.generated_by === null || row.generated_by === undefined) delete row.generated_by;
  const { data, error } = await backendClient.from('student_documents').insert(row).select(studentDocumentColumns).single();
  if (error) throw error;
  if (!data) throw new Error('The backend answered no document row');
  return data as StudentDocumentRow;
}

/** Replaces a document's snapshot (after it was made anew from current data). */
export async function updateDocumentSnapshot(schoolId: string, documentId: string, snapshot: DocumentSnapshot): Promise<void> {
  const { error } = await backendClient
    .from('student_documents')
    .update({ metadata: snapshot })
    .eq('id', documentId)
    .eq('school_id', schoolId)
    .is('deleted_at', null);
  if (error) throw error;
}

export const documentNotDeletedMessage = 'Documentul nu a putut fi șters — nu a fost găsit sau nu aveți permisiuni.';

/** Deletes a document softly; a missing one, or one of another school, is an error. */
export async function softDeleteDocument(documentId: string): Promise<void> {
  const { data, error } = await backendClient.rpc('soft_delete_document', { doc_id: documentId });
  if (error) throw error;
  if (data !== true) throw new Error(documentNotDeletedMessage);
}

/** The step of storing a generated document that failed. */
export type StoreDocumentStep = 'insert' | 'link';

/** A generated document not stored whole: the message is a Romanian text naming the failed step. */
export class DocumentNotStoredError extends Error {
  constructor(
    message: string,
    readonly failedStep: StoreDocumentStep,
    /** The new row, when only its links failed. */
    readonly document: StudentDocumentRow | null,
    /** The backend's own error, for the log. */
    readonly reason: unknown
  ) {
    super(message);
    this.name = 'DocumentNotStoredError';
  }
}

export const documentInsertFailedPrefix = 'Documentul a fost generat, dar nu a fost salvat în dosarul cursantului: ';
export const documentLinkFailedPrefix = 'Documentul a fost salvat, dar nu a fost legat de serviciul cursantului: ';

/**
 * Stores a generated document: the row with its snapshot, then (for an enrolment's document)
 * its link to the enrolment, and answers the new row. A failure of either step throws a
 * DocumentNotStoredError whose text names the step, so that the page never shows it as a success.
 */
export async function storeGeneratedDocument(
  values: NewStudentDocument,
  enrollmentIds: readonly string[]
): Promise<StudentDocumentRow> {
  let document: StudentDocumentRow;
  try {
    document = await insertStudentDocument(values);
  } catch (caught) {
    throw new DocumentNotStoredError(documentInsertFailedPrefix + toUserMessage(caught), 'insert', null, caught);
  }
  if (enrollmentIds.length > 0) {
    try {
      await linkDocumentToEnrollments(values.school_id, document.id, [...enrollmentIds]);
    } catch (caught) {
      throw new DocumentNotStoredError(documentLinkFailedPrefix + toUserMessage(caught), 'link', document, caught);
    }
  }
  return document;
}
