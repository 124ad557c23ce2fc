import { describe, expect, it } from 'vitest';
import {
  assignedStudentCount,
  documentAlertCount,
  expiryStatus,
  instructorActivity,
  labelCategories,
  monthName,
  openInstallmentRows,
  quotedFilterValue,
  revenueByCategory,
  revenueByPaymentMethod
} from './reportFigures';

describe('month names', () => {
  it('name a month by its first day as the charts show it', () => {
    expect(['2025-09-01', '2026-01-01', '2026-02-01'].map(monthName)).toEqual(['sept. 2025', 'ian. 2026', 'feb. 2026']);
  });
});

describe('labels, expiries', () => {
  it('names a category only where its code repeats', () => {
    const items = [
      { id: '1', code: 'B', name: 'B' },
      { id: '2', code: 'B', name: 'B automat' },
      { id: '3', code: 'C', name: 'Camion' }
    ];
    expect(labelCategories(items).map((item) => item.label)).toEqual(['B', 'B (B automat)', 'C']);
  });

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

// A small school, worked out by hand:
// Ana (B, 2 invoices: 2800 paid in full by 840 + 1960; 600 with 200 paid),
// Dan (BE, 1500 with nothing paid, one instalment cancelled), and an invoice without enrolment of 99.99.
describe('report figures of a small school', () => {
  const invoices = [
    { total_price: 2800, invoice_date: '2026-01-15', enrollment: { category_id: 'cB', category: { code: 'B', name: 'Curs Complet' } },
      payment_schedule: [{ paid_amount: 840, status: 'paid' }, { paid_amount: 1960, status: 'paid' }] },
    { total_price: 600, invoice_date: '2026-02-01', enrollment: { category_id: 'cB2', category: { code: 'B', name: 'Ore Suplimentare' } },
      payment_schedule: [{ paid_amount: 200, status: 'pending' }] },
    { total_price: 1500, invoice_date: '2026-02-20', enrollment: { category_id: 'cBE', category: { code: 'BE', name: 'Curs Remorcă' } },
      payment_schedule: [{ paid_amount: 0, status: 'overdue' }, { paid_amount: 0, status: 'cancelled' }] },
    { total_price: 99.99, invoice_date: '2026-02-21', enrollment: null, payment_schedule: [{ paid_amount: 99.99, status: 'paid' }] }
  ];
  const payments = [
    { student_id: 'ana', amount: 840, payment_method: 'cash', payment_date: '2026-01-15' },
    { student_id: 'ana', amount: 1960, payment_method: 'transfer', payment_date: '2026-02-10' },
    { student_id: 'ana', amount: 200, payment_method: 'cash', payment_date: '2026-02-11' },
    { student_id: 'eva', amount: 99.99, payment_method: 'card', payment_date: '2026-03-01' }
  ];

  it('computes revenue per category and per method', () => {
    expect(revenueByCategory(invoices).map(({ label, revenue }) => [label, revenue])).toEqual([
      ['B (Curs Complet)', 2800],
      ['BE', 1500],
      ['B (Ore Suplimentare)', 600],
      ['N/A', 99.99]
    ]);
    expect(revenueByPaymentMethod(payments)).toEqual([
      { method: 'cash', amount: 1040 },
      { method: 'transfer', amount: 1960 },
      { method: 'card', amount: 99.99 }
    ]);
  });

  it('keeps unpaid instalments with what is left and whole days late counted from UTC midnight', () => {
    const now = new Date(Date.UTC(2026, 2, 10, 12));
    const rows = openInstallmentRows(
      [
        { id: '2', amount: 500, paid_amount: 499.99, due_date: '2026-03-08', status: 'overdue', invoice: { student: { first_name: 'Ana', last_name: 'Pop' } } },
        { id: '1', amount: 300, paid_amount: 0, due_date: '2026-03-01', status: 'pending', invoice: { student: null } },
        { id: '3', amount: 300, paid_amount: 300, due_date: '2026-03-02', status: 'paid', invoice: null },
        { id: '4', amount: 300, paid_amount: 0, due_date: '2026-03-02', status: 'cancelled', invoice: null }
      ],
      now
    );
    expect(rows).toEqual([
      { id: '1', studentName: 'N/A', amount: 300, paidAmount: 0, remainingAmount: 300, dueDate: '2026-03-01', daysOverdue: 9 },
      { id: '2', studentName: 'Ana Pop', amount: 500, paidAmount: 499.99, remainingAmount: 0.01, dueDate: '2026-03-08', daysOverdue: 2 }
    ]);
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
