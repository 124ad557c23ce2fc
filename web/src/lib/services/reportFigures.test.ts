import { describe, expect, it } from 'vitest';
import {
  assignedStudentCount,
  daysLate,
  documentAlertCount,
  expiryStatus,
  instructorActivity,
  monthName,
  quotedFilterValue
} from './reportFigures';

describe('month names', () => {
  it('name a month by its first day as the charts show it', () => {
    expect(['2025-09-01', '2026-01-01', '2026-02-01'].map(monthName)).toEqual(['sept. 2025', 'ian. 2026', 'feb. 2026']);
  });
});

describe('expiries', () => {
  it.each([
    ['2026-05-10', 'expiring'],
    ['2026-05-09', 'expired'],
    ['2026-08-08', 'expiring'],
    ['2026-08-09', 'valid'],
    [null, 'not_set']
  ] as const)('a paper expiring on %s is %s (today 2026-05-10)', (date, status) => {
    expect(expiryStatus(date, '2026-05-10')).toEqual({ status, expiryDate: date });
  });

  it('quotes a search text so that commas and parentheses are literal', () => {
    expect(quotedFilterValue('%Pop, "Ion" (\\)%')).toBe('"%Pop, \\"Ion\\" (\\\\)%"');
  });
});

describe('report figures of a small school', () => {
  it('counts whole days late from the due date\'s UTC midnight', () => {
    const now = new Date(Date.UTC(2026, 2, 10, 12));
    expect([daysLate('2026-03-01', now), daysLate('2026-03-08', now), daysLate('2026-03-10', now)]).toEqual([9, 2, 0]);
  });

  it('counts instructors\' students by link and their paper alerts', () => {
    const instructors = [
      { id: 'i1', first_name: 'Mihai', last_name: 'Popescu', is_instructor: true, is_professor: true, categories: ['B'] },
      { id: 'i2', first_name: 'Elena', last_name: 'Dumitrescu', is_instructor: false, is_professor: false, categories: null }
    ];
    const enrollments = [
      { student_id: 's1', instructor_id: 'i1', professor_id: 'i1', status: 'active' },
      { student_id: 's1', instructor_id: 'i1', professor_id: null, status: 'enrolled' },
      { student_id: 's2', instructor_id: 'i1', professor_id: 'i2', status: 'completed' },
      { student_id: 's3', instructor_id: null, professor_id: 'i2', status: 'active' },
      { student_id: 's4', instructor_id: null, professor_id: null, status: 'active' },
      { student_id: 's5', instructor_id: 'i2', professor_id: null, status: 'withdrawn' }
    ];
    expect(instructorActivity(instructors, enrollments)).toEqual([
      { id: 'i1', name: 'Popescu Mihai', role: 'Instructor / Profesor', categories: ['B'], activeStudents: 3, completedStudents: 1,
        practicalStudents: 2, theoryStudents: 1 },
      { id: 'i2', name: 'Dumitrescu Elena', role: 'N/A', categories: [], activeStudents: 1, completedStudents: 1,
        practicalStudents: 0, theoryStudents: 1 }
    ]);
    expect(assignedStudentCount(enrollments)).toBe(2);
    expect(documentAlertCount([
      { license_expiry_date: '2026-08-08' }, { medical_file_expiry_date: '2025-01-01' }, { license_expiry_date: '2026-08-09' }, {}
    ], '2026-05-10')).toBe(2);
  });
});
