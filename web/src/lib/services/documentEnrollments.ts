// Which enrolments a generated document belongs to (document_enrollments): replaced whole.
import { backendClient } from '$lib/session/backendClient';
import { getCurrentAppUserId } from '$lib/session/appUser';
import { writeAuditLog } from '$lib/session/audit';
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
 * Replaces the links of a document in one backend transaction (a refused link keeps the earlier
 * ones), then writes the audit record. A failure of the replacement throws; a failed audit write
 * is only logged.
 */
export async function linkDocumentToEnrollments(schoolId: string, documentId: string, enrollmentIds: string[]): Promise<void> {
  const actor = await getCurrentAppUserId();
  const replaced = await backendClient.rpc('replace_document_enrollments', {
    p_school_id: schoolId,
    p_document_id: documentId,
    p_enrollment_ids: enrollmentIds
  });
  if (replaced.error) throw replaced.error;
  await writeAuditLog(schoolId, actor, 'document_enrollments', documentId, 'update', null, { enrollment_ids: enrollmentIds });
}
