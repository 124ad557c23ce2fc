// The school's students, cached for 5 minutes per school; the pages that change a student keep it
// up to date. Every write goes to the backend first: these rows are only a cache.
import { derived, get, writable } from 'svelte/store';
import { toUserMessage } from '$lib/helpers/errors';
import { fetchStudentList, type StudentRow } from '$lib/services/students';
import { createStudentFilter } from '$lib/students/listRules';

export interface StudentsState {
  students: StudentRow[];
  loading: boolean;
  error: string | null;
  lastFetch: number | null;
  schoolId: string | null;
}

export const STUDENTS_CACHE_MS = 300_000;
export const studentsLoadError = 'Eroare la încărcarea cursanților';

const initialState = (): StudentsState => ({ students: [], loading: false, error: null, lastFetch: null, schoolId: null });

function createStudentsStore() {
  const state = writable<StudentsState>(initialState());
  // Only the newest load may write its answer: an older one (another school) arriving late is dropped.
  let latestLoad = 0;

  return {
    subscribe: state.subscribe,

    async fetch(schoolId: string, force = false): Promise<StudentRow[]> {
      const current = get(state);
      if (
        !force &&
        current.lastFetch !== null &&
        Date.now() - current.lastFetch < STUDENTS_CACHE_MS &&
        current.schoolId === schoolId &&
        current.students.length > 0
      ) {
        return current.students;
      }
      const load = ++latestLoad;
      state.update((s) => ({ ...s, loading: true, error: null }));
      try {
        const students = await fetchStudentList(schoolId);
        if (load === latestLoad) state.set({ students, loading: false, error: null, lastFetch: Date.now(), schoolId });
        return students;
      } catch (caught) {
        if (load === latestLoad) state.update((s) => ({ ...s, loading: false, error: toUserMessage(caught, studentsLoadError) }));
        throw caught;
      }
    },

    /** The next fetch goes to the backend; the rows stay shown meanwhile. */
    invalidate(): void {
      state.update((s) => ({ ...s, lastFetch: null }));
    },

    clear(): void {
      latestLoad += 1;
      state.set(initialState());
    },

    updateStudent(id: string, changes: Partial<StudentRow>): void {
      state.update((s) => ({ ...s, students: s.students.map((row) => (row.id === id ? { ...row, ...changes } : row)) }));
    },

    addStudent(row: Omit<StudentRow, 'student_enrollments'> & { student_enrollments?: StudentRow['student_enrollments'] }): void {
      const added = { ...row, student_enrollments: row.student_enrollments ?? [] } as StudentRow;
      state.update((s) => ({ ...s, students: [added, ...s.students] }));
    },

    removeStudent(id: string): void {
      state.update((s) => ({ ...s, students: s.students.filter((row) => row.id !== id) }));
    }
  };
}

export const studentsStore = createStudentsStore();

/** `combined(text, status)`: the cached rows of a status that match a search, in the store's order. */
export const filteredStudents = (() => {
  // One filter per list of rows, so its search keys survive changes of `loading` or `error`.
  let filter = createStudentFilter<StudentRow>([]);
  return derived(studentsStore, ($state) => {
    if (filter.rows !== $state.students) filter = createStudentFilter($state.students);
    return filter;
  });
})();
