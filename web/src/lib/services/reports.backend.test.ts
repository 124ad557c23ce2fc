// The overview, students, financial and instructors reports as the database works them out, against the real local
// backend on the demo school (skipped without one): each answers what the pages' own reading
// and summing of every row answered, for several periods and filters; and another school's
// user reads none of the demo school's figures.
import { beforeAll, describe, expect, it } from 'vitest';
import { toBani } from '$lib/helpers/money';
import { backendUrl, anonKey, registerSignedInSchool } from '../../testing/signedInSchool';
import { answeredWhileUnchanged, signInToDemoSchool } from '../../testing/demoSchool';

type Row = Record<string, unknown>;

describe.skipIf(!backendUrl || !anonKey)('report figures against the local backend', () => {
  let schoolId = '';
  let today = '';

  beforeAll(async () => {
    schoolId = await signInToDemoSchool();
    today = (await import('$lib/helpers/dates')).todayISO();
  }, 120_000);

  // The pages' former computation: every row read (past the row cap) and added up in the page.
  const read = async (table: string, columns: string, refine: (q: any) => any = (q) => q) => // eslint-disable-line @typescript-eslint/no-explicit-any
    (await import('./schoolRows')).fetchAllRows<Row>(table, schoolId, columns, refine);
  const bani = (rows: Row[], column: string) => rows.reduce((sum, row) => sum + toBani(Number(row[column] ?? 0)), 0);
  const within = (date: unknown, from?: string | null, to?: string | null) =>
    typeof date === 'string' && (!from || date.slice(0, 10) >= from) && (!to || date.slice(0, 10) <= to);
  const liveStudent = 'live_student:students!inner(id)';
  const onlyLive = (q: any) => q.is('live_student.deleted_at', null); // eslint-disable-line @typescript-eslint/no-explicit-any

  /** The months shown: those of the period, else the last N up to the current one (keys YYYY-MM). */
  function monthKeys(months: number, from?: string | null, to?: string | null): string[] {
    const index = (iso: string) => Number(iso.slice(0, 4)) * 12 + Number(iso.slice(5, 7)) - 1;
    const start = from ? index(from) : index(today) - (months - 1);
    const end = to ? index(to) : index(today);
    const keys: string[] = [];
    for (let i = start; i <= end; i += 1) keys.push(`${Math.floor(i / 12)}-${String((i % 12) + 1).padStart(2, '0')}`);
    return keys;
  }

  async function formerOverview(from: string | null, to: string | null) {
    const firstOfMonth = `${today.slice(0, 7)}-01`;
    const firstOfYear = `${today.slice(0, 4)}-01-01`;
    const students = await read('students', 'id, status, created_at');
    const invoices = await read('student_invoices', 'id, invoice_date, total_price, payment_schedule(paid_amount, status)', (q) =>
      q.is('payment_schedule.deleted_at', null)
    );
    const payments = await read('payments', 'id, amount, payment_date', (q) => q.is('voided_at', null));
    const baseline = students.filter((s) => new Date(String(s.created_at)) < new Date(`${firstOfMonth}T00:00:00`)).length;
    const paid = invoices.filter((invoice) => {
      const live = (invoice.payment_schedule as Row[]).filter((row) => row.status !== 'cancelled');
      return live.length > 0 && bani(live, 'paid_amount') >= toBani(Number(invoice.total_price));
    }).length;
    const enrolmentMonths = monthKeys(6, from, to);
    const revenueMonths = monthKeys(12, from, to);
    const enrolments = await read('student_enrollments', `id, enrollment_date, category_id, category:categories(code, name), ${liveStudent}`, onlyLive);
    const categories = new Map<string, { code: string; name: string; count: number }>();
    for (const row of enrolments) {
      const category = row.category as { code: string; name: string } | null;
      if (!category) continue;
      const entry = categories.get(String(row.category_id)) ?? { code: category.code, name: category.name || category.code, count: 0 };
      entry.count += 1;
      categories.set(String(row.category_id), entry);
    }
    const byCategory = [...categories].map(([id, c]) => {
      const clash = [...categories.values()].some((other) => other !== c && other.code === c.code);
      return { id, code: c.code, name: c.name, label: clash && c.name !== c.code ? `${c.code} (${c.name})` : c.code, count: c.count };
    });
    return {
      stats: {
        totalStudents: students.length,
        studentsTrend: baseline === 0 ? 0 : ((students.length - baseline) / baseline) * 100,
        activeStudents: students.filter((s) => s.status === 'active').length,
        totalRevenue: bani(payments.filter((p) => within(p.payment_date, firstOfYear, today)), 'amount') / 100,
        revenueInPeriod: bani(payments.filter((p) => within(p.payment_date, from, to)), 'amount') / 100,
        invoicedInPeriod: bani(invoices.filter((i) => within(i.invoice_date, from, to)), 'total_price') / 100,
        invoicedThisYear: bani(invoices.filter((i) => within(i.invoice_date, firstOfYear, today)), 'total_price') / 100,
        completionRate: invoices.length === 0 ? 0 : (paid / invoices.length) * 100
      },
      enrolments: enrolmentMonths.map((key) => enrolments.filter((e) => String(e.enrollment_date).startsWith(key) &&
        within(e.enrollment_date, from, to)).length),
      revenue: revenueMonths.map((key) => bani(payments.filter((p) => String(p.payment_date).startsWith(key) && within(p.payment_date, from, to)), 'amount') / 100),
      // Most first; a tie in the order first met (enrolments read in id order).
      byCategory: byCategory.sort((a, b) => b.count - a.count)
    };
  }

  it('answers the overview as the page added it up, for several periods', async () => {
    const reports = await import('./reports');
    const { addDaysISO } = await import('$lib/helpers/dates');
    const periods: Array<[string | null, string | null]> = [
      [`${today.slice(0, 7)}-01`, today],
      [null, null],
      [addDaysISO(today, -400), addDaysISO(today, -120)],
      [addDaysISO(today, -200), null],
      [null, addDaysISO(today, -30)]
    ];
    for (const [from, to] of periods) {
      const period = { from, to };
      const { answered, expected } = await answeredWhileUnchanged(
        async () => ({
          stats: await reports.getDashboardStats(schoolId, period),
          enrolments: (await reports.getMonthlyEnrollments(schoolId, 6, period)).map((p) => p.value),
          revenue: (await reports.getMonthlyRevenue(schoolId, 12, period)).map((p) => p.value)
        }),
        async () => {
          const { stats, enrolments, revenue } = await formerOverview(from, to);
          return { stats, enrolments, revenue };
        }
      );
      expect(answered).toEqual(expected);
    }
    const { answered, expected: all } = await answeredWhileUnchanged(
      async () => ({ byCategory: await reports.getEnrollmentsByCategory(schoolId) }),
      async () => {
        const { stats, revenue, byCategory } = await formerOverview(null, null);
        return { byCategory, revenueInPeriod: stats.revenueInPeriod, revenue };
      }
    );
    expect(answered.byCategory).toEqual(all.byCategory);
    expect(all.revenueInPeriod).toBeGreaterThan(0);
    expect(all.revenue.some((value) => value > 0)).toBe(true);
    expect(all.byCategory.length).toBeGreaterThan(1);
  }, 120_000);

  async function formerStudents(filters: { from?: string; to?: string; status?: string; category?: string; search?: string }) {
    const students = await read(
      'students',
      'id, first_name, last_name, student_invoices(total_price), lessons!lessons_student_id_fkey(duration_hours, lesson_type), ' +
        'student_enrollments!inner(enrollment_date, status, category_id, created_at, category:categories(code, name, theory_hours, practical_hours))',
      (q) => {
        let query = q.is('student_invoices.deleted_at', null).is('lessons.deleted_at', null).is('student_enrollments.deleted_at', null);
        if (filters.from) query = query.gte('student_enrollments.enrollment_date', filters.from);
        if (filters.to) query = query.lte('student_enrollments.enrollment_date', filters.to);
        if (filters.status) query = query.eq('student_enrollments.status', filters.status);
        if (filters.category) query = query.eq('student_enrollments.category_id', filters.category);
        if (filters.search) query = query.or(`first_name.ilike."%${filters.search}%",last_name.ilike."%${filters.search}%"`);
        return query;
      }
    );
    const payments = await read('payments', 'id, amount, student_id', (q) => q.is('voided_at', null));
    const hours = (n: number) => String(Math.round(n * 100) / 100);
    return students.map((student) => {
      // The first enrolment made among those kept.
      const enrolments = (student.student_enrollments as Row[]).slice().sort((a, b) => String(a.created_at).localeCompare(String(b.created_at)));
      const enrolment = enrolments[0];
      const category = enrolment.category as { code: string; name: string; theory_hours: number; practical_hours: number } | null;
      const lessons = student.lessons as Row[];
      const done = (type: string) => lessons.filter((l) => l.lesson_type === type).reduce((sum, l) => sum + Number(l.duration_hours ?? 0), 0);
      const [theory, practical] = [done('theory'), done('practical')];
      const [needTheory, needPractical] = [Number(category?.theory_hours ?? 0), Number(category?.practical_hours ?? 0)];
      return {
        id: student.id,
        name: `${student.first_name ?? ''} ${student.last_name ?? ''}`,
        category: category?.code || 'N/A',
        categoryId: enrolment.category_id,
        categoryName: category?.name || category?.code || 'N/A',
        enrollmentDate: enrolment.enrollment_date,
        status: enrolment.status || 'N/A',
        theoryProgress: needTheory > 0 ? (theory / needTheory) * 100 : 0,
        theoryHours: `${hours(theory)}/${hours(needTheory)}`,
        practicalProgress: needPractical > 0 ? (practical / needPractical) * 100 : 0,
        practicalHours: `${hours(practical)}/${hours(needPractical)}`,
        totalInvoiced: bani(student.student_invoices as Row[], 'total_price') / 100,
        totalPaid: bani(payments.filter((p) => p.student_id === student.id), 'amount') / 100
      };
    });
  }

  it('answers the students report as the page added it up, for several filters', async () => {
    const { getStudentProgressReport } = await import('./reports');
    const { addDaysISO } = await import('$lib/helpers/dates');
    const categories = await read('categories', 'id');
    const cases = [
      {},
      { status: 'withdrawn' },
      { status: 'active', from: addDaysISO(today, -365) },
      { category: String(categories[0].id), to: today },
      { search: 'an' }
    ];
    let rows = 0;
    for (const filters of cases) {
      // Progress compared to the last ulp is not what the page shows: the whole percent is.
      const shown = (list: ReadonlyArray<{ theoryProgress: unknown; practicalProgress: unknown }>) =>
        list.map((row) => ({ ...row, theoryProgress: Math.round(Number(row.theoryProgress) * 1e6), practicalProgress: Math.round(Number(row.practicalProgress) * 1e6) }));
      const { answered, expected } = await answeredWhileUnchanged(
        async () => shown(await getStudentProgressReport(schoolId, {
          dateFrom: filters.from, dateTo: filters.to, status: filters.status, category: filters.category, search: filters.search
        })),
        async () => shown(await formerStudents(filters))
      );
      expect(answered).toEqual(expected);
      rows += answered.length;
    }
    expect(rows).toBeGreaterThan(0);
  }, 120_000);

  it('answers the financial report as the page added it up, for several periods', async () => {
    const reports = await import('./reports');
    const { addDaysISO } = await import('$lib/helpers/dates');
    const periods = [[null, null], [`${today.slice(0, 7)}-01`, today], [addDaysISO(today, -400), addDaysISO(today, -60)]];
    const former = async () => {
      const invoices = await read('student_invoices', 'id, invoice_date, total_price, enrollment:student_enrollments(category_id, category:categories(code, name))');
      const payments = await read('payments', 'id, amount, payment_date, payment_method', (q) => q.is('voided_at', null));
      const installments = await read(
        'payment_schedule',
        'id, amount, paid_amount, due_date, status, invoice:student_invoices!inner(student:students!inner(first_name, last_name))',
        (q) => q.in('status', ['pending', 'overdue']).is('invoice.deleted_at', null)
      );
      const byPeriod = periods.map(([from, to]) => {
        // Per category in the order first met, most first; the labels name a repeated code.
        const groups = new Map<string, { id: string; code: string; name: string; bani: number }>();
        for (const invoice of invoices.filter((i) => within(i.invoice_date, from, to))) {
          const enrolment = invoice.enrollment as { category_id: string; category: { code: string; name: string } | null } | null;
          const key = enrolment?.category ? enrolment.category_id : 'unknown';
          const group = groups.get(key) ?? (key === 'unknown'
            ? { id: key, code: 'N/A', name: 'Necategorizat', bani: 0 }
            : { id: key, code: enrolment!.category!.code, name: enrolment!.category!.name || enrolment!.category!.code, bani: 0 });
          group.bani += toBani(Number(invoice.total_price));
          groups.set(key, group);
        }
        const byCategory = [...groups.values()].map((g) => ({
          id: g.id, code: g.code, name: g.name, revenue: g.bani / 100,
          label: [...groups.values()].some((o) => o !== g && o.code === g.code) && g.name !== g.code ? `${g.code} (${g.name})` : g.code
        })).sort((a, b) => b.revenue - a.revenue);
        const methods = new Map<string, number>();
        const kept = payments.filter((p) => within(p.payment_date, from, to));
        for (const p of kept) methods.set(String(p.payment_method), (methods.get(String(p.payment_method)) ?? 0) + toBani(Number(p.amount)));
        return {
          byCategory,
          payments: { total: bani(kept, 'amount') / 100, byMethod: [...methods].map(([method, total]) => ({ method, amount: total / 100 })) }
        };
      });
      const open = installments
        .filter((row) => toBani(Number(row.paid_amount ?? 0)) < toBani(Number(row.amount)))
        .sort((a, b) => String(a.due_date).localeCompare(String(b.due_date)))
        .map((row) => {
          const student = (row.invoice as { student: { first_name: string; last_name: string } }).student;
          return {
            id: row.id, studentName: `${student.first_name ?? ''} ${student.last_name ?? ''}`, amount: Number(row.amount),
            paidAmount: Number(row.paid_amount ?? 0), remainingAmount: (toBani(Number(row.amount)) - toBani(Number(row.paid_amount ?? 0))) / 100,
            dueDate: row.due_date
          };
        });
      return {
        byPeriod,
        overdue: open.filter((row) => String(row.dueDate) < today),
        upcoming: open.filter((row) => String(row.dueDate) >= today && String(row.dueDate) <= addDaysISO(today, 30))
      };
    };
    const answer = async () => {
      const byPeriod = [];
      for (const [from, to] of periods) {
        byPeriod.push({
          byCategory: await reports.getRevenueByCategory(schoolId, { from, to }),
          payments: await reports.getPeriodPayments(schoolId, { from, to })
        });
      }
      return {
        byPeriod,
        overdue: (await reports.getOverdueInstallments(schoolId)).map(({ daysOverdue, ...row }) => row),
        upcoming: await reports.getUpcomingInstallments(schoolId, 30)
      };
    };
    const { answered, expected } = await answeredWhileUnchanged(answer, former);
    expect(answered).toEqual(expected);
    expect(expected.overdue.length).toBeGreaterThan(0);
  }, 120_000);

  it('answers the instructors report as the page added it up', async () => {
    const reports = await import('./reports');
    const { addDaysISO } = await import('$lib/helpers/dates');
    const limit = addDaysISO(today, 90);
    const papers = ['license_expiry_date', 'certificate_expiry_date', 'medical_file_expiry_date', 'psychological_test_expiry_date', 'criminal_record_expiry_date'];
    const former = async () => {
      const instructors = await read('instructors', 'id, first_name, last_name, is_instructor, is_professor, categories, license_expiry_date, ' +
        'certificate_expiry_date, medical_file_expiry_date, psychological_test_expiry_date, criminal_record_expiry_date', (q) =>
        q.eq('is_active', true).order('last_name').order('id'));
      const enrolments = await read('student_enrollments', `id, student_id, instructor_id, professor_id, status, ${liveStudent}`, onlyLive);
      const lessons = await read('lessons', `id, lesson_date, ${liveStudent}`, onlyLive);
      const active = (status: unknown) => status === 'active' || status === 'enrolled';
      const tally = (id: unknown, link: 'instructor_id' | 'professor_id', keep: (status: unknown) => boolean) =>
        enrolments.filter((e) => e[link] === id && keep(e.status)).length;
      return {
        stats: instructors.map((i) => {
          const practical = tally(i.id, 'instructor_id', active);
          const theory = tally(i.id, 'professor_id', active);
          const roles = [i.is_instructor ? 'Instructor' : null, i.is_professor ? 'Profesor' : null].filter(Boolean);
          return {
            id: i.id, name: `${i.last_name ?? ''} ${i.first_name ?? ''}`, role: roles.length > 0 ? roles.join(' / ') : 'N/A',
            categories: i.categories ?? [], activeStudents: practical + theory,
            completedStudents: tally(i.id, 'instructor_id', (s) => s === 'completed') + tally(i.id, 'professor_id', (s) => s === 'completed'),
            practicalStudents: practical, theoryStudents: theory
          };
        }),
        summary: {
          activeInstructors: instructors.length,
          assignedStudents: new Set(enrolments.filter((e) => active(e.status) && (e.instructor_id || e.professor_id)).map((e) => e.student_id)).size,
          lessonsThisMonth: lessons.filter((l) => String(l.lesson_date) >= `${today.slice(0, 7)}-01`).length,
          docAlertCount: instructors.filter((i) => papers.some((column) => typeof i[column] === 'string' && String(i[column]) <= limit)).length
        }
      };
    };
    const { answered, expected } = await answeredWhileUnchanged(
      async () => ({ stats: await reports.getInstructorStats(schoolId), summary: await reports.getInstructorSummary(schoolId) }),
      former
    );
    expect(answered).toEqual(expected);
    expect(expected.stats.some((row) => row.activeStudents > 0)).toBe(true);
  }, 120_000);

  it('shows another school none of the demo school’s figures', async () => {
    const other = await registerSignedInSchool(`Școala Alta ${Date.now().toString(36)}`);
    const overview = await other.client.rpc('report_overview_figures', { p_school_id: schoolId, p_today: today });
    expect(overview.error).toBeNull();
    expect(overview.data).toMatchObject([{ total_students: 0, revenue_in_period: 0, invoiced_in_period: 0, invoice_count: 0 }]);
    const students = await other.client.rpc('report_student_progress', { p_school_id: schoolId });
    expect([students.error, students.data]).toEqual([null, []]);
    const categories = await other.client.rpc('report_enrollments_by_category', { p_school_id: schoolId });
    expect([categories.error, categories.data]).toEqual([null, []]);
    for (const [name, args] of [
      ['report_instructor_activity', {}],
      ['report_revenue_by_category', {}],
      ['report_revenue_by_payment_method', {}],
      ['report_overdue_installments', { p_today: today }],
      ['report_upcoming_installments', { p_today: today, p_days: 400 }]
    ] as const) {
      const answer = await other.client.rpc(name, { p_school_id: schoolId, ...args });
      expect([name, answer.error, answer.data]).toEqual([name, null, []]);
      if (name.endsWith('_installments')) {
        const list = await other.client.rpc(`${name}_list`, { p_school_id: schoolId, ...args });
        expect([name, list.error, list.data]).toEqual([name, null, []]);
      }
    }
    const summary = await other.client.rpc('report_instructor_summary', { p_school_id: schoolId, p_today: today });
    expect([summary.error, summary.data]).toEqual([null, [{ active_instructors: 0, assigned_students: 0, lessons_this_month: 0, document_alerts: 0 }]]);
    const revenue = await other.client.rpc('report_monthly_revenue', { p_school_id: schoolId, p_today: today, p_months: 12 });
    expect(revenue.error).toBeNull();
    expect((revenue.data as Array<{ revenue: number }>).every((month) => Number(month.revenue) === 0)).toBe(true);
  }, 120_000);
});
