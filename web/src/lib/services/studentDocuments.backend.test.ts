// Generated documents, their enrolment links and the kinds' service restrictions against the
// real local backend (skipped when none was named at build time).
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { anonKey, backendUrl, registerSchool } from '../../testing/registerSchool';
import type { DocumentSnapshot } from '$lib/documents/snapshot';

vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

function must<T>(answer: { data: T | null; error: unknown }): T {
  if (answer.error) throw answer.error;
  return answer.data as T;
}

describe.skipIf(!backendUrl || !anonKey)('student documents against the local backend', () => {
  let schoolId = '';
  let studentId = '';
  let categoryB = '';
  let categoryC = '';
  let enrollmentB = '';
  let enrollmentC = '';
  let contractTypeId = '';
  let agreementTypeId = '';
  let client: typeof import('$lib/session/backendClient').backendClient;
  let docs: typeof import('./studentDocuments');
  let links: typeof import('./documentEnrollments');
  let restrictions: typeof import('./templateCategoryRestrictions');
  let snapshot: DocumentSnapshot;

  beforeAll(async () => {
    const school = await registerSchool(`Școala Documentelor ${Date.now().toString(36)}`, 'docs');
    schoolId = school.schoolId;
    client = (await import('$lib/session/backendClient')).backendClient;
    const signedIn = await client.auth.signInWithPassword({ email: school.email, password: school.password });
    if (signedIn.error) throw signedIn.error;
    docs = await import('./studentDocuments');
    links = await import('./documentEnrollments');
    restrictions = await import('./templateCategoryRestrictions');
    const categories = must(
      await client.from('categories').insert([
        { school_id: schoolId, code: 'B', name: 'Curs B', base_price: 2400 },
        { school_id: schoolId, code: 'C', name: 'Curs C', base_price: 3600 }
      ]).select('id, code').order('code')
    ) as Array<{ id: string }>;
    [categoryB, categoryC] = categories.map((row) => row.id);
    studentId = (must(
      await client.from('students').insert({ school_id: schoolId, first_name: 'Ștefan', last_name: 'Țăranu', status: 'active' }).select('id').single()
    ) as { id: string }).id;
    const enrollments = must(
      await client.from('student_enrollments').insert([
        { school_id: schoolId, student_id: studentId, category_id: categoryB, enrollment_date: '2026-03-02' },
        { school_id: schoolId, student_id: studentId, category_id: categoryC, enrollment_date: '2026-03-03' }
      ]).select('id, category_id')
    ) as Array<{ id: string; category_id: string }>;
    enrollmentB = enrollments.find((row) => row.category_id === categoryB)!.id;
    enrollmentC = enrollments.find((row) => row.category_id === categoryC)!.id;
    const types = must(await client.from('document_template_types').select('id, name')) as Array<{ id: string; name: string }>;
    contractTypeId = types.find((row) => row.name === 'training_contract')!.id;
    agreementTypeId = types.find((row) => row.name === 'data_processing_agreement')!.id;
    const { createDocumentSnapshot } = await import('$lib/documents/snapshot');
    snapshot = await createDocumentSnapshot('<p>{{student.full_name}}</p>', { 'student.full_name': 'Țăranu Ștefan' }, { id: '', type_name: 'training_contract' }, { platform: 'web' });
  });

  const newDocument = (name: string, studentLevel: boolean, typeId = contractTypeId) => ({
    school_id: schoolId,
    student_id: studentId,
    template_id: null,
    document_type_id: typeId,
    document_name: name,
    metadata: snapshot,
    is_student_level: studentLevel
  });

  it('stores a document with its link and lists it under its enrolment only, with its kind', async () => {
    const id = (await docs.storeGeneratedDocument(newDocument('Taranu_Stefan_Contract.pdf', false), [enrollmentB])).id;
    const underB = await docs.getDocumentsForEnrollment(schoolId, enrollmentB);
    expect(underB.map((row) => row.id)).toEqual([id]);
    expect(underB[0].document_type?.name).toBe('training_contract');
    expect(underB[0].metadata).toEqual(snapshot);
    expect(await docs.getDocumentsForEnrollment(schoolId, enrollmentC)).toEqual([]);
    expect((await docs.getStudentLevelDocuments(schoolId, studentId)).map((row) => row.id)).not.toContain(id);
  });

  it('replaces the links whole, an empty list removing all, each change audited', async () => {
    const id = (await docs.storeGeneratedDocument(newDocument('Legat.pdf', false), [enrollmentB])).id;
    await links.linkDocumentToEnrollments(schoolId, id, [enrollmentB, enrollmentC]);
    expect((await docs.getDocumentsForEnrollment(schoolId, enrollmentC)).map((row) => row.id)).toContain(id);
    await links.linkDocumentToEnrollments(schoolId, id, []);
    for (const enrollment of [enrollmentB, enrollmentC]) {
      expect((await docs.getDocumentsForEnrollment(schoolId, enrollment)).map((row) => row.id)).not.toContain(id);
    }
    const audits = must(
      await client.from('audit_logs').select('action, new_values').eq('record_id', id).eq('table_name', 'document_enrollments').order('created_at')
    ) as Array<{ action: string; new_values: { enrollment_ids: string[] } }>;
    expect(audits.map((row) => [row.action, row.new_values.enrollment_ids.length])).toEqual([['update', 1], ['update', 2], ['update', 0]]);
  });

  it('keeps the earlier links when a replacement is refused', async () => {
    const id = (await docs.storeGeneratedDocument(newDocument('Pastrat.pdf', false), [enrollmentB])).id;
    await expect(links.linkDocumentToEnrollments(schoolId, id, [enrollmentC, crypto.randomUUID()])).rejects.toBeTruthy();
    expect((await docs.getDocumentsForEnrollment(schoolId, enrollmentB)).map((row) => row.id)).toContain(id);
    expect((await docs.getDocumentsForEnrollment(schoolId, enrollmentC)).map((row) => row.id)).not.toContain(id);
  });

  it('lists the general documents newest first', async () => {
    const first = await docs.storeGeneratedDocument({ ...newDocument('Acord1.pdf', true, agreementTypeId), generated_at: '2026-03-01T10:00:00.000Z' }, []);
    const second = await docs.storeGeneratedDocument({ ...newDocument('Acord2.pdf', true, agreementTypeId), generated_at: '2026-03-02T10:00:00.000Z' }, []);
    const general = await docs.getStudentLevelDocuments(schoolId, studentId);
    expect(general.map((row) => row.id)).toEqual([second.id, first.id]);
  });

  it('names the failed step: the row, or its link', async () => {
    const refusal = (values: ReturnType<typeof newDocument>, enrollmentIds: string[]) =>
      docs.storeGeneratedDocument(values, enrollmentIds).then(
        () => {
          throw new Error('stored whole');
        },
        (caught: unknown) => caught as InstanceType<typeof docs.DocumentNotStoredError>
      );
    const { toUserMessage } = await import('$lib/helpers/errors');

    const notInserted = await refusal({ ...newDocument('Orfan.pdf', false), student_id: crypto.randomUUID() }, [enrollmentB]);
    expect(notInserted).toBeInstanceOf(docs.DocumentNotStoredError);
    expect(notInserted.failedStep).toBe('insert');
    expect(notInserted.document).toBeNull();
    expect(toUserMessage(notInserted)).toMatch(/^Documentul a fost generat, dar nu a fost salvat în dosarul cursantului: /);

    const notLinked = await refusal(newDocument('Nelegat.pdf', false), [crypto.randomUUID()]);
    expect(notLinked.failedStep).toBe('link');
    expect(notLinked.document?.id).toBeTruthy();
    expect(toUserMessage(notLinked)).toMatch(/^Documentul a fost salvat, dar nu a fost legat de serviciul cursantului: /);
  });

  it('refuses a snapshot that a staff account rewrote with markup, and takes a fresh one', async () => {
    const { getRegenerationInfo } = await import('$lib/documents/snapshot');
    const id = (await docs.storeGeneratedDocument(newDocument('Modificat.pdf', false), [enrollmentB])).id;
    const tampered = { ...snapshot, dataMap: { 'student.full_name': '<img src=x onerror="alert(1)">' } };
    must(await client.from('student_documents').update({ metadata: tampered }).eq('id', id).select('id'));
    const row = (await docs.getDocumentsForEnrollment(schoolId, enrollmentB)).find((r) => r.id === id)!;
    expect(getRegenerationInfo(row)).toEqual({ canRegenerate: false, hasSnapshot: false });
    await docs.updateDocumentSnapshot(schoolId, id, snapshot);
    const mended = (await docs.getDocumentsForEnrollment(schoolId, enrollmentB)).find((r) => r.id === id)!;
    expect(getRegenerationInfo(mended).canRegenerate).toBe(true);
  });

  it('reads the restrictions and offers a restricted kind only for its services', async () => {
    expect(await restrictions.getTemplateCategoryRestrictions(schoolId)).toEqual([]);
    must(await client.from('template_category_restrictions').insert({ school_id: schoolId, template_type_id: contractTypeId, category_id: categoryC }).select('id'));
    const rows = await restrictions.getTemplateCategoryRestrictions(schoolId);
    expect(rows).toEqual([{ template_type_id: contractTypeId, category_id: categoryC }]);
    expect(restrictions.isTemplateTypeOffered(rows, contractTypeId, categoryC)).toBe(true);
    expect(restrictions.isTemplateTypeOffered(rows, contractTypeId, categoryB)).toBe(false);
    expect(restrictions.isTemplateTypeOffered(rows, agreementTypeId, categoryB)).toBe(true);
  });

  it('deletes a document softly, once', async () => {
    const id = (await docs.storeGeneratedDocument(newDocument('Sters.pdf', true), [])).id;
    await docs.softDeleteDocument(id);
    expect((await docs.getStudentLevelDocuments(schoolId, studentId)).map((row) => row.id)).not.toContain(id);
    const again = await docs.softDeleteDocument(id).then(() => null, (caught: unknown) => caught);
    const { toUserMessage } = await import('$lib/helpers/errors');
    expect(toUserMessage(again)).toBe(docs.documentNotDeletedMessage);
  });
});
