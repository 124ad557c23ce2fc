// Which enrolments a generated document belongs to (document_enrollments): replaced whole.
import { backendClient } from '$lib/session/backendClient';
import { getCurrentAppUserId } from '$lib/session/appUser';
import { writeAuditLog } from '$lib/session/audit';
import { error as logError } from '$lib/helpers/logger';
import { fetchAllPages, type ReadAnswer } from './paging';

/** The ids of the documents linked to one enrolment of the school. */
export async function getEnrollmentDocumentIds(schoolId: string, enrollmentId: string): Promise<string[]> {
  const rows = await fetchAllPages<{ id: string; document_id: string }>(
    (from, to) =>
      backendClient
        .from('document_enrollments')
        .select('id, document_id')
        .eq('school_id', schoolId)
        .eq('enrollment_id', enrollmentId)
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<{ id: string; document_id: string }>>
  );
  return [...new Set(rows.map((row) => row.document_id))];
}

/**
 * Replaces the links of a document: removes every link, then adds one per enrolment id in one
 * request, then writes the audit record. A failure before the audit stops there and is
 * answered as `error`; a failed audit write is only logged.
 */
export async function linkDocumentToEnrollments(
  schoolId: string,
  documentId: string,
  enrollmentIds: string[]
): Promise<{ error: unknown }> {
  try {
    const actor = await getCurrentAppUserId();
    const removed = await backendClient.from('document_enrollments').delete().eq('school_id', schoolId).eq('document_id', documentId);
    if (removed.error) throw removed.error;
    if (enrollmentIds.length > 0) {
      const rows = enrollmentIds.map((enrollment_id) => ({ school_id: schoolId, document_id: documentId, enrollment_id }));
      const added = await backendClient.from('document_enrollments').insert(rows);
      if (added.error) throw added.error;
    }
    await writeAuditLog(schoolId, actor, 'document_enrollments', documentId, 'update', null, { enrollment_ids: enrollmentIds });
    return { error: null };
  } catch (error) {
    logError('Error linking document to enrollments:', error);
    return { error };
  }
}
