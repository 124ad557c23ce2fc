// Which services a document kind is offered for (template_category_restrictions): a kind with
// rows in the school is offered only for enrolments of those services, a kind without for all.
import { backendClient } from '$lib/session/backendClient';
import { fetchAllPages, type ReadAnswer } from './paging';

export interface TemplateCategoryRestriction {
  template_type_id: string;
  category_id: string;
}

/** The school's restriction rows; throws on failure. */
export async function getTemplateCategoryRestrictions(schoolId: string): Promise<TemplateCategoryRestriction[]> {
  const rows = await fetchAllPages<TemplateCategoryRestriction & { id: string }>(
    (from, to) =>
      backendClient
        .from('template_category_restrictions')
        .select('id, template_type_id, category_id')
        .eq('school_id', schoolId)
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<TemplateCategoryRestriction & { id: string }>>
  );
  return rows.map(({ template_type_id, category_id }) => ({ template_type_id, category_id }));
}

/** Whether a kind is offered for an enrolment of a service, by the school's restriction rows. */
export function isTemplateTypeOffered(
  restrictions: readonly TemplateCategoryRestriction[],
  templateTypeId: string,
  categoryId: string | null | undefined
): boolean {
  const own = restrictions.filter((row) => row.template_type_id === templateTypeId);
  return own.length === 0 || (categoryId !== null && categoryId !== undefined && own.some((row) => row.category_id === categoryId));
}
