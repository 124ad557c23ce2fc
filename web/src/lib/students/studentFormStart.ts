// What a new student form fills by itself: the next student number, the school's default
// service, the only instructor and theory teacher, and the default payment preset.
import { backendClient } from '$lib/session/backendClient';
import { nextRegistrationNumber } from '$lib/helpers/registrationNumber';
import { buildSchoolSettings } from '$lib/settings/schoolSettings';
import { fetchAllPages, type ReadAnswer } from '$lib/services/paging';
import { getPaymentPresets } from '$lib/services/paymentPresets';

/** The next student number over every student of the school, archived ones included. Throws. */
export async function generateEnrollmentNumber(schoolId: string): Promise<string> {
  const rows = await fetchAllPages<{ id: string; enrollment_number: string | null }>(
    (from, to) =>
      backendClient
        .from('students')
        .select('id, enrollment_number')
        .eq('school_id', schoolId)
        .not('enrollment_number', 'is', null)
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<{ id: string; enrollment_number: string | null }>>
  );
  return nextRegistrationNumber(rows.map((row) => row.enrollment_number));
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

/** The only active driving instructor and the only active theory teacher, when there is one of each. */
export async function loadOnlyStaff(schoolId: string): Promise<{ instructorId: string | null; professorId: string | null }> {
  const { data, error } = await backendClient
    .from('instructors')
    .select('id, is_instructor, is_professor')
    .eq('school_id', schoolId)
    .eq('is_active', true)
    .is('deleted_at', null);
  if (error) throw error;
  const rows = (data ?? []) as Array<{ id: string; is_instructor: boolean; is_professor: boolean }>;
  const instructors = rows.filter((row) => row.is_instructor);
  const professors = rows.filter((row) => row.is_professor);
  return {
    instructorId: instructors.length === 1 ? instructors[0].id : null,
    professorId: professors.length === 1 ? professors[0].id : null
  };
}

/** The school's first active default preset. */
export async function loadDefaultPresetId(schoolId: string): Promise<string | null> {
  const presets = await getPaymentPresets(schoolId);
  return presets.find((preset) => preset.is_active && preset.is_default)?.id ?? null;
}
