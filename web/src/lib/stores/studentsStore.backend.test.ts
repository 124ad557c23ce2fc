// The students store and service against the real local backend (skipped without one).
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { toUserMessage } from '$lib/helpers/errors';
import { anonKey as testAnonKey, backendUrl as testBackendUrl, registerSignedInSchool as registerTestSchool } from '../../testing/signedInSchool';

type Client = Awaited<ReturnType<typeof registerTestSchool>>['client'];

async function addStudents(client: Client, schoolId: string, names: Array<[string, string]>) {
  const { data, error } = await client
    .from('students')
    .insert(names.map(([first_name, last_name]) => ({ school_id: schoolId, first_name, last_name })))
    .select('id');
  if (error) throw error;
  return (data ?? []).map((row) => row.id as string);
}

/** Requests the interface's client sends for the students table while `run` runs. */
async function studentReads(run: () => Promise<unknown>): Promise<number> {
  const requests = vi.spyOn(globalThis, 'fetch');
  try {
    await run();
    return requests.mock.calls.filter(([url]) => /\/rest\/v1\/students\?/.test(String(url))).length;
  } finally {
    requests.mockRestore();
  }
}

describe.skipIf(!testBackendUrl || !testAnonKey)('students store and service against the local backend', () => {
  let own: Awaited<ReturnType<typeof registerTestSchool>>;
  let other: Awaited<ReturnType<typeof registerTestSchool>>;

  beforeAll(async () => {
    own = await registerTestSchool(`Școala Listă ${Date.now().toString(36)}`);
    other = await registerTestSchool(`Școala Alta ${Date.now().toString(36)}`);
    // The interface's own client acts as a super administrator would not: as the school's administrator.
    const { authStore } = await import('$lib/session/authStore');
    await authStore.signIn(own.email, own.password);
  }, 60_000);

  afterEach(async () => {
    const { studentsStore } = await import('./studentsStore');
    studentsStore.clear();
  });

  it('reads every student past the row cap, newest first with a unique order', async () => {
    const { fetchStudentList } = await import('$lib/services/students');
    // One insert: every row gets the same creation time, so only the id keeps the pages apart.
    const names = Array.from({ length: 1005 }, (_, i): [string, string] => [`Elev${i}`, 'Masă']);
    await addStudents(own.client, own.schoolId, names);
    const [newest] = await addStudents(own.client, own.schoolId, [['Ultimul', 'Venit']]);

    const rows = await fetchStudentList(own.schoolId);
    expect(rows).toHaveLength(1006);
    expect(new Set(rows.map((row) => row.id)).size).toBe(1006);
    expect(rows[0].id).toBe(newest);
    expect(rows.every((row) => Array.isArray(row.student_enrollments))).toBe(true);
  }, 120_000);

  it('keeps the list 5 minutes per school, reads again after invalidate, force or another school', async () => {
    const { studentsStore } = await import('./studentsStore');
    expect(await studentReads(() => studentsStore.fetch(own.schoolId))).toBeGreaterThan(0);
    const cached = get(studentsStore).students.length;

    await addStudents(own.client, own.schoolId, [['Nou', 'Adăugat']]);
    expect(await studentReads(() => studentsStore.fetch(own.schoolId))).toBe(0);
    expect(get(studentsStore).students).toHaveLength(cached);

    studentsStore.invalidate();
    expect(get(studentsStore).students).toHaveLength(cached); // the rows stay shown meanwhile
    expect(await studentReads(() => studentsStore.fetch(own.schoolId))).toBeGreaterThan(0);
    expect(get(studentsStore).students).toHaveLength(cached + 1);

    expect(await studentReads(() => studentsStore.fetch(own.schoolId, true))).toBeGreaterThan(0);

    // A fresh cache of another school is no answer for this one. The administrator sees none of the
    // other school's rows, so its list is empty, and an empty list is never served from the cache.
    await addStudents(other.client, other.schoolId, [['Străin', 'Ascuns']]);
    expect(await studentReads(() => studentsStore.fetch(other.schoolId))).toBe(1);
    expect(get(studentsStore)).toMatchObject({ schoolId: other.schoolId, students: [] });
    expect(await studentReads(() => studentsStore.fetch(other.schoolId))).toBe(1);
  }, 120_000);

  it('keeps the previous rows and a Romanian message when a load fails', async () => {
    const { studentsStore } = await import('./studentsStore');
    await studentsStore.fetch(own.schoolId);
    const before = get(studentsStore).students.length;
    await expect(studentsStore.fetch('not-a-uuid', true)).rejects.toBeTruthy();
    const state = get(studentsStore);
    expect(state.students).toHaveLength(before);
    expect(state.loading).toBe(false);
    expect(state.error).toBe('Identificator invalid');
  }, 60_000);

  it('archives a student with its enrolments, one audit record per enrolment', async () => {
    const { archiveStudent, archiveNotFoundMessage, countStudents } = await import('$lib/services/students');
    const { data: category, error: categoryError } = await own.client
      .from('categories')
      .insert({ school_id: own.schoolId, code: 'B', name: 'Curs B', base_price: 2500 })
      .select('id')
      .single();
    if (categoryError) throw categoryError;
    const [studentId] = await addStudents(own.client, own.schoolId, [['Arhivat', 'Curând']]);
    const { data: enrollments, error: enrollError } = await own.client
      .from('student_enrollments')
      .insert([
        { school_id: own.schoolId, student_id: studentId, category_id: category.id },
        { school_id: own.schoolId, student_id: studentId, category_id: category.id }
      ])
      .select('id');
    if (enrollError) throw enrollError;
    const totalBefore = await countStudents(own.schoolId);

    await archiveStudent(own.schoolId, studentId);

    expect(await countStudents(own.schoolId)).toBe(totalBefore - 1);
    const { data: student } = await own.client.from('students').select('deleted_at').eq('id', studentId).single();
    const { data: archived } = await own.client.from('student_enrollments').select('id, deleted_at').eq('student_id', studentId);
    expect(student?.deleted_at).toBeTruthy();
    expect(archived?.every((row) => row.deleted_at !== null && Date.parse(row.deleted_at) === Date.parse(student?.deleted_at))).toBe(true);
    const { data: audits } = await own.client
      .from('audit_logs')
      .select('record_id, action, old_values, new_values')
      .eq('table_name', 'student_enrollments')
      .in('record_id', (enrollments ?? []).map((row) => row.id));
    expect(audits).toHaveLength(2);
    for (const audit of audits ?? []) {
      expect(audit.action).toBe('delete');
      expect(audit.old_values).toEqual({ deleted_at: null, student_id: studentId });
      expect(audit.new_values.student_id).toBe(studentId);
      expect(Date.parse(audit.new_values.deleted_at)).toBe(Date.parse(student?.deleted_at));
    }

    // A second archive finds nothing left and says so in Romanian.
    const again = await archiveStudent(own.schoolId, studentId).then(
      () => 'archived twice',
      (caught: unknown) => toUserMessage(caught)
    );
    expect([archiveNotFoundMessage, 'Înregistrarea nu a fost găsită sau nu mai poate fi modificată.']).toContain(again);
  }, 60_000);
});
