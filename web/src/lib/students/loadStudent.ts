// Reading one student of the school for its pages: a missing row or a malformed id reads as
// "not found".
import { backendClient } from '$lib/session/backendClient';
import { toUserMessage } from '$lib/helpers/errors';

export async function loadStudentForPage(schoolId: string, id: string): Promise<{ student: Record<string, unknown> | null; message: string }> {
  const { data, error } = await backendClient
    .from('students')
    .select('*')
    .eq('school_id', schoolId)
    .eq('id', id)
    .is('deleted_at', null)
    .single();
  if (error) {
    const code = (error as { code?: string }).code;
    if (code === 'PGRST116' || code === '22P02') return { student: null, message: 'Cursantul nu a fost găsit' };
    return { student: null, message: toUserMessage(error, 'Nu s-a putut încărca cursantul') };
  }
  if (!data) return { student: null, message: 'Cursantul nu a fost găsit' };
  return { student: data as Record<string, unknown>, message: '' };
}
