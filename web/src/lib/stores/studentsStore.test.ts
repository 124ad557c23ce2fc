import { describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import { filteredStudents, studentsStore } from './studentsStore';
import type { StudentRow } from '$lib/services/students';

const row = (id: string, first_name: string, status = 'active') =>
  ({ id, school_id: 's', first_name, last_name: 'Pop', status, created_at: '' }) as unknown as StudentRow;

describe('students store changes made by the student pages', () => {
  it('adds first, merges changes, removes, and clears', () => {
    studentsStore.clear();
    studentsStore.addStudent(row('a', 'Ana'));
    studentsStore.addStudent({ ...row('b', 'Bogdan'), student_enrollments: [{ category: { id: 'c', code: 'B' } }] });
    expect(get(studentsStore).students.map((s) => [s.id, s.student_enrollments.length])).toEqual([
      ['b', 1],
      ['a', 0]
    ]);

    studentsStore.updateStudent('a', { first_name: 'Ana Maria', status: 'withdrawn' });
    expect(get(studentsStore).students[1]).toMatchObject({ id: 'a', first_name: 'Ana Maria', status: 'withdrawn', last_name: 'Pop' });
    expect(get(filteredStudents).combined('ana maria', 'withdrawn').map((s) => s.id)).toEqual(['a']);

    studentsStore.removeStudent('b');
    expect(get(studentsStore).students.map((s) => s.id)).toEqual(['a']);
    expect(get(filteredStudents).combined('', 'all').map((s) => s.id)).toEqual(['a']);

    studentsStore.clear();
    expect(get(studentsStore)).toEqual({ students: [], loading: false, error: null, lastFetch: null, schoolId: null });
  });
});
