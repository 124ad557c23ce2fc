// Series, groups, enrolments and the student form's save against the real local backend
// (skipped when none was named at build time).
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { anonKey, backendUrl, registerSchool } from '../../testing/registerSchool';
import type { StudentValues } from '$lib/students/studentFormRules';

// Each test makes a series of real requests; on a busy machine that takes more than the default.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

function must<T>(answer: { data: T | null; error: unknown }): T {
  if (answer.error) throw answer.error;
  return answer.data as T;
}

const WEIGHTS = [2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9];
function cnp(first12: string): string {
  const sum = [...first12].reduce((acc, digit, i) => acc + Number(digit) * WEIGHTS[i], 0);
  return first12 + (sum % 11 === 10 ? 1 : sum % 11);
}

describe.skipIf(!backendUrl || !anonKey)('series, groups and enrolments against the local backend', () => {
  let schoolId = '';
  let categoryId = '';
  let client: typeof import('$lib/session/backendClient').backendClient;
  let series: typeof import('./series');
  let enrollments: typeof import('./enrollments');
  let studentIds: string[] = [];

  beforeAll(async () => {
    const school = await registerSchool(`Școala Serii ${Date.now().toString(36)}`, 'series');
    schoolId = school.schoolId;
    client = (await import('$lib/session/backendClient')).backendClient;
    const signedIn = await client.auth.signInWithPassword({ email: school.email, password: school.password });
    if (signedIn.error) throw signedIn.error;
    series = await import('./series');
    enrollments = await import('./enrollments');
    categoryId = (must(
      await client.from('categories').insert({ school_id: schoolId, code: 'B', name: 'Curs B', base_price: 999 }).select('id').single()
    ) as { id: string }).id;
    studentIds = (must(
      await client
        .from('students')
        .insert(['Ana', 'Bogdan', 'Cezar', 'Dana'].map((name) => ({ school_id: schoolId, first_name: name, last_name: 'Test', status: 'active' })))
        .select('id')
        .order('first_name')
    ) as Array<{ id: string }>).map((row) => row.id);
  });

  it('gives a new series its first group and numbers the next groups', async () => {
    const created = must(await series.createSeries({ name: 'Seria Test', category: 'B', start_date: '2026-01-10' }, schoolId));
    const groups = must(await series.getGroupsForSeries(created.id));
    expect(groups.map((g) => [g.name, g.group_number])).toEqual([['Grupa 1', 1]]);
    const second = must(await series.createGroup({ series_id: created.id, start_date: '2026-01-10', max_capacity: '' }, schoolId));
    expect([second.name, second.max_capacity]).toEqual(['Grupa 2', null]);
    expect((await series.createSeries({ name: 'x', category: 'B', start_date: '2026-01-10' }, '')).error).toEqual(new Error('School ID is required'));
    const duplicate = await series.createSeries({ name: 'Seria Test', category: 'B', start_date: '2026-01-10' }, schoolId);
    const { toUserMessage } = await import('$lib/helpers/errors');
    expect(toUserMessage(duplicate.error)).toBe('Există deja o serie cu acest nume');
  });

  it('opens the next group when the chosen one is full, and not when groups are not opened automatically', async () => {
    const created = must(await series.createSeries({ name: 'Seria Plină', category: 'B', start_date: '2026-02-01' }, schoolId));
    const [first] = must(await series.getGroupsForSeries(created.id));
    must(await series.updateGroup(first.id, { max_capacity: 1 }));
    const one = must(await enrollments.createEnrollment(schoolId, { student_id: studentIds[0], category_id: categoryId, group_id: first.id }));
    expect(one.group_id).toBe(first.id);
    const two = must(await enrollments.createEnrollment(schoolId, { student_id: studentIds[1], category_id: categoryId, group_id: first.id }));
    const opened = must(await series.getGroupsForSeries(created.id));
    expect(opened.map((g) => [g.group_number, g.student_count])).toEqual([[1, 1], [2, 1]]);
    expect(two.group_id).toBe(opened[1].id);

    // Moving an enrolment within its own full group never opens one; the audit follows each change.
    must(await enrollments.updateEnrollment(one.id, { group_id: first.id, notes: 'x' }));
    expect(must(await series.getGroupsForSeries(created.id))).toHaveLength(2);
    const audits = must(await client.from('audit_logs').select('action').eq('record_id', one.id).order('created_at')) as Array<{ action: string }>;
    expect(audits.map((a) => a.action)).toEqual(['create', 'update']);

    must(await client.from('schools').update({ settings: { group_settings: { auto_create_groups: false } } }).eq('id', schoolId));
    const three = must(await enrollments.createEnrollment(schoolId, { student_id: studentIds[2], category_id: categoryId, group_id: first.id }));
    expect(three.group_id).toBe(first.id);
    must(await client.from('schools').update({ settings: {} }).eq('id', schoolId));
  });

  it('opens exactly one group for two enrolments into a full group at once', async () => {
    const created = must(await series.createSeries({ name: 'Seria Dublă', category: 'B', start_date: '2026-02-01' }, schoolId));
    const [first] = must(await series.getGroupsForSeries(created.id));
    must(await series.updateGroup(first.id, { max_capacity: 1 }));
    must(await enrollments.createEnrollment(schoolId, { student_id: studentIds[0], category_id: categoryId, group_id: first.id }));
    const both = await Promise.all(
      [studentIds[1], studentIds[2]].map((id) => enrollments.createEnrollment(schoolId, { student_id: id, category_id: categoryId, group_id: first.id }))
    );
    const groups = must(await series.getGroupsForSeries(created.id));
    expect(groups.map((g) => g.group_number)).toEqual([1, 2]);
    expect(both.map((answer) => must(answer).group_id)).toEqual([groups[1].id, groups[1].id]);
  });

  it('proposes the next enrolment number by the shared rule and archives with an audit record', async () => {
    for (const [i, number] of ['B/7', '12', 'x'].entries()) {
      must(await enrollments.createEnrollment(schoolId, { student_id: studentIds[3], category_id: categoryId, enrollment_number: number, enrollment_date: `2026-03-0${i + 1}` }));
    }
    expect(must(await enrollments.nextEnrollmentNumber(schoolId))).toBe('13');
    const list = must(await enrollments.getStudentEnrollments(schoolId, studentIds[3]));
    expect(list.map((e) => e.enrollment_number)).toEqual(['x', '12', 'B/7']);
    expect(list[0].category).toEqual(expect.objectContaining({ code: 'B' }));
    must(await enrollments.deleteEnrollment(list[0].id));
    expect((await enrollments.deleteEnrollment(list[0].id)).error).toEqual(new Error('Enrollment not found'));
    expect(must(await enrollments.getStudentEnrollments(schoolId, studentIds[3]))).toHaveLength(2);
  });

  it('saves a new student with the default service: enrolment, invoice and instalments adding up; a second CNP is refused', async () => {
    must(await client.from('schools').update({ settings: { default_category_id: categoryId } }).eq('id', schoolId));
    must(
      await client.from('payment_presets').insert({
        school_id: schoolId, name: 'Trei rate', is_default: true,
        installments: [{ label: 'R1', percent: 33.33, due_days: 0 }, { label: 'R2', percent: 33.33, due_days: 30 }, { label: 'R3', percent: 33.34, due_days: 60 }]
      })
    );
    const { saveStudent } = await import('$lib/students/saveStudent');
    const { startValues } = await import('$lib/students/studentFormRules');
    const { loadDefaultCategory } = await import('$lib/services/categories');
    const { loadDefaultPresetId } = await import('$lib/services/paymentPresets');
    const { generateEnrollmentNumber } = await import('$lib/services/students');
    const values: StudentValues = { ...startValues(null), first_name: 'Elena', last_name: 'Nouă', cnp: cnp('295031512345') };
    values.category_id = (await loadDefaultCategory(schoolId)) ?? '';
    values.enrollment_number = await generateEnrollmentNumber(schoolId);
    expect(values.category_id).toBe(categoryId);
    const saved = await saveStudent({ values, schoolId, presetId: await loadDefaultPresetId(schoolId) });
    const enrolment = must(await client.from('student_enrollments').select('id, status').eq('student_id', saved.id as string).single()) as { id: string; status: string };
    expect(enrolment.status).toBe('active');
    const invoice = must(
      await client.from('student_invoices').select('total_price, enrollment_id, payment_schedule(amount, installment_number)').eq('student_id', saved.id as string).single()
    ) as { total_price: number; enrollment_id: string; payment_schedule: Array<{ amount: number; installment_number: number }> };
    expect(invoice.enrollment_id).toBe(enrolment.id);
    const amounts = invoice.payment_schedule.sort((a, b) => a.installment_number - b.installment_number).map((p) => Number(p.amount));
    expect(amounts).toEqual([332.97, 332.97, 333.06]);
    expect(Math.round(amounts.reduce((a, b) => a + b, 0) * 100)).toBe(Math.round(Number(invoice.total_price) * 100));

    await expect(saveStudent({ values: { ...values, first_name: 'Alta' }, schoolId })).rejects.toThrow('CNP deja înregistrat în această școală');
    // Its own row is no duplicate when the student is edited.
    await expect(saveStudent({ values, schoolId, studentId: saved.id as string })).resolves.toEqual(expect.objectContaining({ id: saved.id }));
  });

  it('keeps one of two students saved with the same CNP at once', async () => {
    const { saveStudent } = await import('$lib/students/saveStudent');
    const { startValues } = await import('$lib/students/studentFormRules');
    const code = cnp('196061212345');
    const answers = await Promise.allSettled(
      ['Unu', 'Doi'].map((name) => saveStudent({ values: { ...startValues(null), first_name: name, last_name: 'Dublu', cnp: code }, schoolId }))
    );
    expect(answers.map((a) => a.status).sort()).toEqual(['fulfilled', 'rejected']);
    const refused = answers.find((a) => a.status === 'rejected') as PromiseRejectedResult;
    expect(refused.reason.message).toBe('CNP deja înregistrat în această școală');
    const { count } = await client.from('students').select('id', { count: 'exact', head: true }).eq('school_id', schoolId).eq('cnp', code);
    expect(count).toBe(1);
  });

  it('withdraws an enrolment and restores it, with the preview of what is cancelled', async () => {
    const [student] = must(await client.from('students').select('id').eq('first_name', 'Elena').eq('school_id', schoolId)) as Array<{ id: string }>;
    const [enrolment] = must(await enrollments.getStudentEnrollments(schoolId, student.id));
    const preview = await enrollments.getWithdrawalPreview(enrolment.id, schoolId);
    expect([preview.paidTotal, preview.cancelTotal, preview.items.length]).toEqual([0, 999, 3]);
    const today = new Date().toISOString().slice(0, 10);
    expect(must(await enrollments.withdrawEnrollment(enrolment.id, today, 'Mutare'))).toEqual({ cancelled_total: 999 });
    const again = await enrollments.withdrawEnrollment(enrolment.id, today, 'Mutare');
    expect(again.error).toEqual(expect.objectContaining({ code: 'P0001' }));
    must(await enrollments.undoWithdrawal(enrolment.id));
    const [restored] = must(await enrollments.getStudentEnrollments(schoolId, student.id));
    expect(restored.status).toBe('active');
  });
});
