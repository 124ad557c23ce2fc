// The school's services (one licence category code each, with price, hours and contract).
import { backendClient } from '$lib/session/backendClient';
import { buildSchoolSettings } from '$lib/settings/schoolSettings';
import { fetchAllRows } from './schoolRows';

export type ContractTemplate = 'training_contract' | 'supplementary_hours_contract';

export interface CategoryRow {
  id: string;
  school_id: string;
  code: string;
  name: string;
  base_price: number;
  theory_hours: number;
  practical_hours: number;
  validity_months: number;
  contract_template: ContractTemplate | null;
  is_active: boolean;
  deleted_at?: string | null;
  created_at?: string;
  updated_at?: string;
}

/** The columns a service form writes. */
export type CategoryValues = Pick<
  CategoryRow,
  'code' | 'name' | 'base_price' | 'theory_hours' | 'practical_hours' | 'validity_months' | 'is_active' | 'contract_template'
>;

export const serviceHasEnrollmentsMessage = 'Serviciul are cursanți înscriși și nu poate fi șters.';

/** The school's services that are not deleted, active and inactive, by code. */
export function getCategories(schoolId: string): Promise<CategoryRow[]> {
  return fetchAllRows<CategoryRow>('categories', schoolId, '*', undefined, [['code', true]]);
}

/** The codes of the school's active services, each once, in the order read. */
export async function getActiveCategoryCodes(schoolId: string): Promise<string[]> {
  const rows = await getCategories(schoolId);
  return [...new Set(rows.filter((row) => row.is_active).map((row) => row.code))];
}

export async function createCategory(values: CategoryValues & { school_id: string }): Promise<CategoryRow> {
  const { data, error } = await backendClient.from('categories').insert(values).select('*').single();
  if (error) throw error;
  return data as CategoryRow;
}

export async function updateCategory(id: string, values: Partial<CategoryValues>): Promise<CategoryRow> {
  const { data, error } = await backendClient.from('categories').update(values).eq('id', id).select('*').single();
  if (error) throw error;
  return data as CategoryRow;
}

/** Deletes a service softly; refused while any enrolment that is not deleted uses it. */
export async function deleteCategory(id: string): Promise<void> {
  const { count, error: countError } = await backendClient
    .from('student_enrollments')
    .select('id', { count: 'exact', head: true })
    .eq('category_id', id)
    .is('deleted_at', null);
  if (countError) throw countError;
  if ((count ?? 0) > 0) throw new Error(serviceHasEnrollmentsMessage);
  // Only a live service is deleted; one that matches no live row is refused by the backend.
  const { error } = await backendClient
    .from('categories')
    .update({ deleted_at: new Date().toISOString(), is_active: false })
    .eq('id', id)
    .is('deleted_at', null);
  if (error) throw error;
}

/** The id of the school's default service, or null. Throws a read error. */
export async function loadDefaultCategory(schoolId: string): Promise<string | null> {
  const { data: school, error } = await backendClient.from('schools').select('settings').eq('id', schoolId).single();
  if (error) throw error;
  const settings = buildSchoolSettings((school as { settings: unknown }).settings);
  const base = () =>
    backendClient.from('categories').select('id').eq('school_id', schoolId).eq('is_active', true).is('deleted_at', null);
  if (settings.default_category_id) {
    const { data, error: readError } = await base().eq('id', settings.default_category_id).maybeSingle();
    if (readError) throw readError;
    return (data as { id: string } | null)?.id ?? null;
  }
  if (settings.default_category) {
    const { data, error: readError } = await base()
      .eq('code', settings.default_category)
      .order('created_at', { ascending: true })
      .limit(1);
    if (readError) throw readError;
    return (data as Array<{ id: string }> | null)?.[0]?.id ?? null;
  }
  return null;
}

/** A service's price. Throws a read error. */
export async function readServicePrice(categoryId: string): Promise<number> {
  const { data, error } = await backendClient.from('categories').select('base_price').eq('id', categoryId).single();
  if (error) throw error;
  return Number((data as { base_price: number | string }).base_price);
}
