// Series and their numbered groups. Every operation answers a pair of data and error instead
// of throwing; the pages decide what to show. Head counts are live enrolments.
import { backendClient } from '$lib/session/backendClient';
import { error as logError } from '$lib/helpers/logger';
import { buildSchoolSettings, type SchoolSettings } from '$lib/settings/schoolSettings';
import { capacityOrNull } from '$lib/series/seriesRules';
import { fetchAllPages, fetchByIds, type ReadAnswer } from './paging';

export type GroupSettings = SchoolSettings['group_settings'];

export type Result<T> = { data: T; error: null } | { data: null; error: unknown };

export const schoolRequiredMessage = 'School ID is required';

export type SeriesStatus = 'active' | 'archived';
export type GroupStatus = 'active' | 'completed' | 'archived';

export const seriesStatusLabels: Record<string, string> = { active: 'Activă', archived: 'Arhivată' };
export const groupStatusLabels: Record<string, string> = { active: 'Activă', completed: 'Finalizată', archived: 'Arhivată' };
export const groupStatusClasses: Record<string, string> = {
  active: 'bg-green-100 text-green-800',
  completed: 'bg-blue-100 text-blue-800',
  archived: 'bg-gray-100 text-gray-800'
};

export interface TeacherRef {
  id: string;
  first_name: string;
  last_name: string;
  is_professor?: boolean;
}

export interface GroupRow {
  id: string;
  school_id: string;
  series_id: string;
  name: string;
  group_number: number;
  start_date: string | null;
  end_date: string | null;
  max_capacity: number | null;
  status: string;
  deleted_at: string | null;
  student_count?: number;
}

export interface SeriesRow {
  id: string;
  school_id: string;
  name: string;
  category: string;
  start_date: string;
  end_date: string | null;
  theory_instructor_id: string | null;
  status: string;
  deleted_at: string | null;
  theory_instructor?: TeacherRef | null;
  groups?: Array<Pick<GroupRow, 'id' | 'name' | 'status' | 'group_number'> & { max_capacity?: number | null }>;
  student_count?: number;
  enrolled_count?: number;
}

export interface SeriesFields {
  name: string;
  category: string;
  start_date: string;
  end_date?: string | null;
  theory_instructor_id?: string | null;
}

export interface GroupFields {
  series_id: string;
  start_date: string;
  end_date?: string | null;
  max_capacity?: number | string | null;
}

async function attempt<T>(what: string, work: () => Promise<T>): Promise<Result<T>> {
  try {
    return { data: await work(), error: null };
  } catch (caught) {
    logError(`[series] ${what} failed`, caught);
    return { data: null, error: caught };
  }
}

function must<T>(answer: { data: T | null; error: unknown }): T {
  if (answer.error) throw answer.error;
  return answer.data as T;
}

const teacherColumns = 'theory_instructor:instructors!series_theory_instructor_id_fkey(id, first_name, last_name)';

/** Live enrolments per group, for the given groups. */
async function headCounts(groupIds: readonly string[]): Promise<Map<string, number>> {
  const rows = await fetchByIds<{ id: string; group_id: string }>(groupIds, async (slice) =>
    fetchAllPages<{ id: string; group_id: string }>(
      (from, to) =>
        backendClient
          .from('student_enrollments')
          .select('id, group_id')
          .in('group_id', slice)
          .is('deleted_at', null)
          .order('id', { ascending: true })
          .range(from, to) as PromiseLike<ReadAnswer<{ id: string; group_id: string }>>
    ).then((data) => ({ data, error: null }))
  );
  const counts = new Map<string, number>();
  for (const row of rows) counts.set(row.group_id, (counts.get(row.group_id) ?? 0) + 1);
  return counts;
}

function liveGroups<G extends { deleted_at?: string | null; group_number: number }>(groups: G[] | null | undefined): G[] {
  return (groups ?? []).filter((group) => !group.deleted_at).sort((a, b) => a.group_number - b.group_number);
}

type SeriesWithGroups = SeriesRow & { groups: Array<GroupRow> };

async function readSeriesList(schoolId: string, archived: boolean): Promise<SeriesRow[]> {
  const rows = await fetchAllPages<SeriesWithGroups>((from, to) => {
    let query = backendClient
      .from('series')
      .select(`*, ${teacherColumns}, groups(id, name, status, group_number, deleted_at)`)
      .eq('school_id', schoolId);
    // Archiving sets both the status and deleted_at; the archived list reads those rows.
    query = archived ? query.eq('status', 'archived') : query.is('deleted_at', null);
    return query
      .order('start_date', { ascending: false })
      .order('id', { ascending: true })
      .range(from, to) as PromiseLike<ReadAnswer<SeriesWithGroups>>;
  });
  const series = rows.map((row) => ({ ...row, groups: liveGroups(row.groups) }));
  const counts = await headCounts(series.flatMap((row) => row.groups.map((group) => group.id)));
  return series.map((row) => ({
    ...row,
    groups: row.groups.map(({ id, name, status, group_number }) => ({ id, name, status, group_number })),
    student_count: row.groups.reduce((sum, group) => sum + (counts.get(group.id) ?? 0), 0)
  }));
}

/** The school's live series, newest start first, with teacher, live groups and head count. */
export function getSeriesList(schoolId: string): Promise<Result<SeriesRow[]>> {
  return attempt('getSeriesList', () => readSeriesList(schoolId, false));
}

/** The school's archived series, shaped as the list's rows. */
export function getArchivedSeriesList(schoolId: string): Promise<Result<SeriesRow[]>> {
  return attempt('getArchivedSeriesList', () => readSeriesList(schoolId, true));
}

/** Active series (optionally of one category) with their live groups, for enrolment. */
export function getActiveSeries(schoolId: string, categoryCode?: string | null): Promise<Result<SeriesRow[]>> {
  return attempt('getActiveSeries', async () => {
    const rows = await fetchAllPages<SeriesWithGroups>((from, to) => {
      let query = backendClient
        .from('series')
        .select('*, groups(id, name, status, group_number, max_capacity, deleted_at)')
        .eq('school_id', schoolId)
        .eq('status', 'active')
        .is('deleted_at', null);
      if (categoryCode) query = query.eq('category', categoryCode);
      return query
        .order('start_date', { ascending: false })
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<SeriesWithGroups>>;
    });
    return rows.map((row) => ({
      ...row,
      groups: liveGroups(row.groups).map(({ id, name, status, group_number, max_capacity }) => ({
        id, name, status, group_number, max_capacity
      }))
    }));
  });
}

/**
 * One live series with its teacher, live groups and the number of enrolments in them; with
 * `archived`, an archived series is read as well (archiving also sets `deleted_at`).
 */
export function getSeries(schoolId: string, id: string, { archived = false } = {}): Promise<Result<SeriesRow>> {
  return attempt('getSeries', async () => {
    let query = backendClient
      .from('series')
      .select('*, theory_instructor:instructors!series_theory_instructor_id_fkey(id, first_name, last_name, is_professor), groups(*)')
      .eq('school_id', schoolId)
      .eq('id', id);
    query = archived ? query.or('deleted_at.is.null,status.eq.archived') : query.is('deleted_at', null);
    const row = must(await query.single()) as SeriesWithGroups;
    const groups = liveGroups(row.groups);
    const counts = await headCounts(groups.map((group) => group.id));
    const enrolled = groups.reduce((sum, group) => sum + (counts.get(group.id) ?? 0), 0);
    return { ...row, groups, student_count: enrolled, enrolled_count: enrolled };
  });
}

const emptyToNull = <T>(value: T | '' | undefined | null): T | null => (value === '' || value === undefined ? null : value);

export function createSeries(fields: SeriesFields, schoolId: string | null | undefined): Promise<Result<SeriesRow>> {
  return attempt('createSeries', async () => {
    if (!schoolId) throw new Error(schoolRequiredMessage);
    return must(
      await backendClient
        .from('series')
        .insert({
          school_id: schoolId,
          name: fields.name,
          start_date: fields.start_date,
          end_date: emptyToNull(fields.end_date),
          category: fields.category,
          theory_instructor_id: emptyToNull(fields.theory_instructor_id),
          status: 'active'
        })
        .select('*')
        .single()
    ) as SeriesRow;
  });
}

export function updateSeries(id: string, changes: Partial<SeriesRow>): Promise<Result<SeriesRow>> {
  return attempt('updateSeries', async () =>
    must(await backendClient.from('series').update(changes).eq('id', id).select('*').single()) as SeriesRow
  );
}

export function updateGroup(id: string, changes: Partial<GroupRow>): Promise<Result<GroupRow>> {
  return attempt('updateGroup', async () =>
    must(await backendClient.from('groups').update(changes).eq('id', id).select('*').single()) as GroupRow
  );
}

function archiveRow(table: 'series' | 'groups', id: string): Promise<Result<true>> {
  return attempt(`archive ${table}`, async () => {
    const { error } = await backendClient
      .from(table)
      .update({ status: 'archived', deleted_at: new Date().toISOString() })
      .eq('id', id)
      .is('deleted_at', null);
    if (error) throw error;
    return true as const;
  });
}

export const archiveSeries = (id: string) => archiveRow('series', id);
export const archiveGroup = (id: string) => archiveRow('groups', id);

/** The series' live groups by number, each with its head count. */
export function getGroupsForSeries(seriesId: string): Promise<Result<GroupRow[]>> {
  return attempt('getGroupsForSeries', async () => {
    const groups = must(
      await backendClient
        .from('groups')
        .select('*')
        .eq('series_id', seriesId)
        .is('deleted_at', null)
        .order('group_number', { ascending: true })
    ) as GroupRow[];
    const counts = await headCounts(groups.map((group) => group.id));
    return groups.map((group) => ({ ...group, student_count: counts.get(group.id) ?? 0 }));
  });
}

/** One live group with its series and the enrolments in it whose student is not archived. */
export function getGroup(schoolId: string, id: string): Promise<Result<GroupRow & { series: SeriesRow | null }>> {
  return attempt('getGroup', async () => {
    const group = must(
      await backendClient.from('groups').select('*, series(*)').eq('school_id', schoolId).eq('id', id).is('deleted_at', null).single()
    ) as GroupRow & { series: SeriesRow | null };
    const { count, error } = await backendClient
      .from('student_enrollments')
      .select('id, students!inner(id)', { count: 'exact', head: true })
      .eq('group_id', id)
      .is('deleted_at', null)
      .is('students.deleted_at', null);
    if (error) throw error;
    return { ...group, student_count: count ?? 0 };
  });
}

export function createGroup(fields: GroupFields, schoolId: string | null | undefined): Promise<Result<GroupRow>> {
  return attempt('createGroup', async () => {
    if (!schoolId) throw new Error(schoolRequiredMessage);
    const next = must(await backendClient.rpc('get_next_group_number', { p_series_id: fields.series_id })) as number | null;
    const number = next || 1;
    return must(
      await backendClient
        .from('groups')
        .insert({
          school_id: schoolId,
          series_id: fields.series_id,
          name: `Grupa ${number}`,
          group_number: number,
          start_date: fields.start_date,
          end_date: emptyToNull(fields.end_date),
          max_capacity: capacityOrNull(fields.max_capacity),
          status: 'active'
        })
        .select('*')
        .single()
    ) as GroupRow;
  });
}

export interface GroupCapacity {
  currentCount: number;
  maxCapacity: number | null;
  isAtCapacity: boolean;
  seriesId: string | null;
}

export function checkGroupCapacity(groupId: string): Promise<Result<GroupCapacity>> {
  return attempt('checkGroupCapacity', async () => {
    const group = must(
      await backendClient.from('groups').select('id, max_capacity, series_id').eq('id', groupId).single()
    ) as Pick<GroupRow, 'id' | 'max_capacity' | 'series_id'>;
    const { count, error } = await backendClient
      .from('student_enrollments')
      .select('id', { count: 'exact', head: true })
      .eq('group_id', groupId)
      .is('deleted_at', null);
    if (error) throw error;
    const currentCount = count ?? 0;
    const maxCapacity = group.max_capacity ?? null;
    return { currentCount, maxCapacity, isAtCapacity: maxCapacity !== null && currentCount >= maxCapacity, seriesId: group.series_id ?? null };
  });
}

export function getSchoolGroupSettings(schoolId: string): Promise<Result<GroupSettings>> {
  return attempt('getSchoolGroupSettings', async () => {
    const row = must(await backendClient.from('schools').select('settings').eq('id', schoolId).single()) as { settings: unknown };
    return buildSchoolSettings(row.settings).group_settings;
  });
}

export function autoCreateNextGroup(seriesId: string, schoolId: string, capacity: number | null | undefined): Promise<Result<GroupRow>> {
  return attempt('autoCreateNextGroup', async () => {
    const id = must(
      await backendClient.rpc('auto_create_next_group', {
        p_series_id: seriesId,
        p_school_id: schoolId,
        p_max_capacity: capacity || null
      })
    ) as string | null;
    if (!id) throw new Error('No group ID returned from auto_create_next_group');
    return must(await backendClient.from('groups').select('*').eq('id', id).single()) as GroupRow;
  });
}

/** The chosen group while it has room, else the series' next group with room, opened when there is none. */
export function nextGroupWithRoom(groupId: string, schoolId: string, capacity: number | null | undefined): Promise<Result<GroupRow>> {
  return attempt('nextGroupWithRoom', async () => {
    const id = must(
      await backendClient.rpc('next_group_with_room', { p_group_id: groupId, p_school_id: schoolId, p_max_capacity: capacity || null })
    ) as string | null;
    if (!id) throw new Error('No group ID returned from next_group_with_room');
    return must(await backendClient.from('groups').select('*').eq('id', id).single()) as GroupRow;
  });
}

export interface GroupHistoryRow {
  id: string;
  student_id: string;
  group_id: string;
  assigned_at: string;
  left_at: string | null;
  group: { id: string; name: string; series: { id: string; name: string; category: string } | null } | null;
}

export function getStudentGroupHistory(schoolId: string, studentId: string): Promise<Result<GroupHistoryRow[]>> {
  return attempt('getStudentGroupHistory', async () =>
    must(
      await backendClient
        .from('student_group_history')
        .select('*, group:groups!inner(id, name, school_id, series(id, name, category))')
        .eq('student_id', studentId)
        .eq('group.school_id', schoolId)
        .order('assigned_at', { ascending: false })
    ) as GroupHistoryRow[]
  );
}

/** The school's active theory teachers by last name. */
export function getProfessors(schoolId: string): Promise<Result<TeacherRef[]>> {
  return attempt('getProfessors', async () =>
    must(
      await backendClient
        .from('instructors')
        .select('id, first_name, last_name')
        .eq('school_id', schoolId)
        .eq('is_professor', true)
        .eq('is_active', true)
        .is('deleted_at', null)
        .order('last_name', { ascending: true })
    ) as TeacherRef[]
  );
}
