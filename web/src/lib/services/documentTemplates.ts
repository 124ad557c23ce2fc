// Document templates the school may generate from: the global ones and its own, with their kind.
import { backendClient } from '$lib/session/backendClient';

export interface TemplateTypeRef {
  id: string;
  name: string;
  description: string | null;
  display_context: string;
}

export interface DocumentTemplateRow {
  id: string;
  school_id: string | null;
  template_type_id: string;
  name: string;
  description: string | null;
  file_name: string | null;
  display_order: number;
  template_type: TemplateTypeRef | null;
}

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** Active, live templates that are global or the school's, in display order; throws on failure. */
export async function getAvailableTemplates(schoolId: string): Promise<DocumentTemplateRow[]> {
  // The id goes into a filter expression: only a plain UUID may.
  if (!uuidPattern.test(schoolId)) throw new Error('Invalid school id');
  const { data, error } = await backendClient
    .from('document_templates')
    .select('*, template_type:document_template_types(*)')
    .or(`school_id.is.null,school_id.eq.${schoolId}`)
    .eq('is_active', true)
    .is('deleted_at', null)
    .order('display_order', { ascending: true })
    .order('id', { ascending: true });
  if (error) throw error;
  return (data ?? []) as DocumentTemplateRow[];
}

/** The global receipt template row (no school, active, live) of the kind "payment_receipt"; throws on failure. */
export async function getReceiptTemplate(): Promise<{ id: string; template_type_id: string }> {
  const { data, error } = await backendClient
    .from('document_templates')
    .select('id, template_type_id, kind:document_template_types!inner(name)')
    .is('school_id', null)
    .eq('is_active', true)
    .is('deleted_at', null)
    .eq('kind.name', 'payment_receipt')
    .limit(1);
  if (error) throw error;
  const row = (data ?? [])[0] as { id: string; template_type_id: string } | undefined;
  if (!row) throw new Error('The receipt template is not registered in the backend');
  return row;
}
