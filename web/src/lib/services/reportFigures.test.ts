import { describe, expect, it } from 'vitest';
import {
  assignedStudentCount,
  buildMonthBuckets,
  completionRate,
  documentAlertCount,
  enrollmentsByCategory,
  expiryStatus,
  instructorActivity,
  isInvoiceFullyPaid,
  labelCategories,
  monthPoints,
  openInstallmentRows,
  paidByStudent,
  quotedFilterValue,
  revenueByCategory,
  revenueByPaymentMethod,
  studentProgressRows,
  studentsTrend
} from './reportFigures';

describe('month buckets', () => {
  it('cover the months of a period and read exactly the period', () => {
    const { buckets, rangeFrom, rangeTo } = buildMonthBuckets(6, { from: '2026-03-15', to: '2026-05-02' });
    expect(buckets.map((b) => b.key)).toEqual(['2026-03', '2026-04', '2026-05']);
    expect([rangeFrom, rangeTo]).toEqual(['2026-03-15', '2026-05-02']);
    expect(buildMonthBuckets(6, { from: '2026-05-01', to: '2026-03-31' }).buckets).toEqual([]);
  });

  it('without a period end with the current month, from its first day to the last of the month', () => {
    const six = buildMonthBuckets(6, {}, new Date(2026, 1, 10));
    expect(six.buckets.map((b) => b.label)).toEqual(['sept. 2025', 'oct. 2025', 'nov. 2025', 'dec. 2025', 'ian. 2026', 'feb. 2026']);
    expect([six.rangeFrom, six.rangeTo]).toEqual(['2025-09-01', '2026-02-28']);
    const twelve = buildMonthBuckets(12, { to: '2026-12-31' }, new Date(2026, 11, 1));
    expect([twelve.buckets[0].key, twelve.buckets.at(-1)?.key, twelve.buckets.length]).toEqual(['2026-01', '2026-12', 12]);
  });
});

describe('labels, paid invoices, expiries', () => {
  it('names a category only where its code repeats', () => {
    const items = [
      { id: '1', code: 'B', name: 'B' },
      { id: '2', code: 'B', name: 'B automat' },
      { id: '3', code: 'C', name: 'Camion' }
    ];
    expect(labelCategories(items).map((item) => item.label)).toEqual(['B', 'B (B automat)', 'C']);
  });

  it.each([
    ['only instalment cancelled', 500, [{ paid_amount: 0, status: 'cancelled' }], false],
    ['total 0, one unpaid instalment of 0', 0, [{ paid_amount: 0, status: 'pending' }], true],
    ['no instalments', 0, [], false],
    ['paid to the ban', 1000.01, [{ paid_amount: 500, status: 'paid' }, { paid_amount: 500.01, status: 'paid' }], true],
    ['one ban short', 1000.01, [{ paid_amount: 500, status: 'paid' }, { paid_amount: 500, status: 'pending' }], false],
    ['money on a cancelled instalment does not count', 1000, [{ paid_amount: 900, status: 'paid' }, { paid_amount: 100, status: 'cancelled' }], false]
  ] as const)('fully paid: %s', (_, total, rows, expected) => {
    expect(isInvoiceFullyPaid(total, rows)).toBe(expected);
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

  it('trend against a baseline of 0 is 0', () => {
    expect([studentsTrend(5, 0), studentsTrend(12, 10)]).toEqual([0, 20]);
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

  it('computes completion, revenue per category and per method, monthly revenue', () => {
    expect(completionRate(invoices)).toBe(50); // 2 of 4 paid in full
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
    const { buckets } = buildMonthBuckets(12, { from: '2026-01-01', to: '2026-03-31' });
    expect(monthPoints(buckets, payments, (p) => p.payment_date, (p) => p.amount).map((p) => p.value)).toEqual([840, 2160, 99.99]);
    expect(monthPoints(buckets, invoices, (i) => i.invoice_date).map((p) => p.value)).toEqual([1, 3, 0]);
  });

  it('counts enrolments per category, largest first, ties in order of appearance', () => {
    const rows = [
      { category_id: 'cBE', category: { code: 'BE', name: 'Curs Remorcă' } },
      { category_id: 'cB', category: { code: 'B', name: 'Curs Complet' } },
      { category_id: 'cB', category: { code: 'B', name: 'Curs Complet' } },
      { category_id: 'cA', category: { code: 'A', name: '' } },
      { category_id: 'gone', category: null },
      { category_id: null, category: null }
    ];
    expect(enrollmentsByCategory(rows).map(({ label, count, name }) => [label, count, name])).toEqual([
      ['B', 2, 'Curs Complet'],
      ['BE', 1, 'Curs Remorcă'],
      ['A', 1, 'A']
    ]);
  });

  it('lists progress per student from the first enrolment, hours not capped', () => {
    const rows = studentProgressRows(
      [
        { id: 'ana', first_name: 'Ana', last_name: 'Pop', student_invoices: [{ total_price: 2800 }, { total_price: 600 }],
          lessons: [{ duration_hours: 20, lesson_type: 'theory' }, { duration_hours: 10, lesson_type: 'theory' },
                    { duration_hours: 1.5, lesson_type: 'practical' }, { duration_hours: null, lesson_type: 'practical' }],
          student_enrollments: [{ enrollment_date: '2026-01-15', status: 'active', category_id: 'cB',
                                  category: { code: 'B', name: 'Curs Complet', theory_hours: 24, practical_hours: 30 } }] },
        { id: 'dan', first_name: 'Dan', last_name: 'Ene', student_invoices: [], lessons: [],
          student_enrollments: [{ enrollment_date: null, status: null, category_id: null, category: null }] }
      ],
      paidByStudent(payments)
    );
    expect(rows[0]).toMatchObject({ name: 'Ana Pop', category: 'B', theoryProgress: 125, theoryHours: '30/24', practicalProgress: 5,
                                     practicalHours: '1.5/30', totalInvoiced: 3400, totalPaid: 3000 });
    expect(rows[1]).toMatchObject({ category: 'N/A', categoryId: null, categoryName: 'N/A', status: 'N/A', theoryProgress: 0,
                                     theoryHours: '0/0', totalInvoiced: 0, totalPaid: 0 });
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
