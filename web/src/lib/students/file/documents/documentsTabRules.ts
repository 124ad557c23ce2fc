// What the documents tab shows and offers: which templates a group offers, how a stored document
// is named on its card and the colour of a service's badge.
import { isTemplateTypeOffered, type TemplateCategoryRestriction } from '$lib/services/templateCategoryRestrictions';
import type { StudentDocumentRow } from '$lib/services/studentDocuments';
import type { DocumentTemplateRow } from '$lib/services/documentTemplates';

export type { DocumentTemplateRow, TemplateTypeRef } from '$lib/services/documentTemplates';

export type TemplateRestriction = TemplateCategoryRestriction;

/** A stored document as the tab reads it: the row with its kind and template embedded. */
export type StoredDocument = StudentDocumentRow;

/** Receipts are printed from their payment, never from the student file. */
const neverOffered = new Set(['payment_receipt']);

/**
 * The templates a group offers: an enrolment's group those of the "enrollment" context that its
 * service may use, the general group those of the "student" context.
 */
export function offeredTemplates(
  templates: readonly DocumentTemplateRow[],
  restrictions: readonly TemplateRestriction[],
  enrollment: { category_id: string | null } | null
): DocumentTemplateRow[] {
  return templates.filter((template) => {
    const type = template.template_type;
    if (!type || neverOffered.has(type.name)) return false;
    if (!enrollment) return type.display_context === 'student';
    return type.display_context === 'enrollment' && isTemplateTypeOffered(restrictions, template.template_type_id, enrollment.category_id);
  });
}

/** The description shown under a template's name in the generation dialog. */
export function templateDescription(template: DocumentTemplateRow): string {
  return template.template_type?.description || template.description || 'Document template';
}

const generatedSuffix = /_\d{8}_[0-9a-f]{8}\.pdf$/i;

/** The name on a document's card: its template's, else its kind's, else read from the file name. */
export function documentDisplayName(document: Pick<StoredDocument, 'document_name' | 'document_type' | 'template'>): string {
  if (document.template?.name) return document.template.name;
  if (document.document_type?.name) return document.document_type.name;
  const base = (document.document_name ?? '').replace(generatedSuffix, '');
  const words = base
    .split('_')
    .filter((piece) => piece !== '')
    .map((piece) => piece.charAt(0).toUpperCase() + piece.slice(1).toLowerCase());
  return words.length > 0 ? words.join(' ') : 'Document';
}

const families: ReadonlyArray<[readonly string[], string]> = [
  [['AM', 'A1', 'A2', 'A'], 'bg-orange-100 text-orange-800'],
  [['B1', 'B', 'BE'], 'bg-blue-100 text-blue-800'],
  [['C1', 'C1E', 'C', 'CE'], 'bg-green-100 text-green-800'],
  [['D1', 'D1E', 'D', 'DE', 'D*'], 'bg-purple-100 text-purple-800'],
  [['Tr', 'Tb', 'Tv'], 'bg-yellow-100 text-yellow-800']
];

/** The badge colours of a service's code, by licence family; grey for anything else. */
export function categoryBadgeClasses(code: string | null | undefined): string {
  for (const [codes, classes] of families) if (code && codes.includes(code)) return classes;
  return 'bg-gray-100 text-gray-800';
}

/** True when the group already holds a document made from the template. */
export function groupHoldsTemplate(documents: readonly StoredDocument[], templateId: string): boolean {
  return documents.some((document) => document.template_id === templateId);
}
