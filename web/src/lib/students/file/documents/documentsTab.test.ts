import { describe, expect, it } from 'vitest';
import { categoryBadgeClasses, documentDisplayName, offeredTemplates, type DocumentTemplateRow } from './documentsTabRules';
import { buildStudentData, instructorRecord, invoiceRecord, professorRecord, registrationPair, studentDataFields } from './documentRecords';

const type = (id: string, name: string, display_context: string) => ({ id, name, description: null, display_context });
const template = (id: string, kind: ReturnType<typeof type>): DocumentTemplateRow => ({
  id,
  school_id: null,
  template_type_id: kind.id,
  name: id,
  description: null,
  file_name: null,
  display_order: 0,
  template_type: kind
});

describe('templates offered in a group', () => {
  const contract = type('t-contract', 'training_contract', 'enrollment');
  const logbook = type('t-logbook', 'student_logbook', 'enrollment');
  const consent = type('t-consent', 'criminal_record_consent', 'student');
  const receipt = type('t-receipt', 'payment_receipt', 'payment');
  const templates = [template('Contract', contract), template('Caiet', logbook), template('Cazier', consent), template('Chitanță', receipt)];
  // The contract kind is restricted to service C; the logbook to nothing.
  const restrictions = [{ template_type_id: 't-contract', category_id: 'cat-C' }];
  const names = (rows: DocumentTemplateRow[]) => rows.map((row) => row.name);

  it.each([
    ['an enrolment of the restricted service', { category_id: 'cat-C' }, ['Contract', 'Caiet']],
    ['an enrolment of another service', { category_id: 'cat-B' }, ['Caiet']],
    ['an enrolment without a service', { category_id: null }, ['Caiet']],
    ['the general group', null, ['Cazier']]
  ])('%s', (_, enrollment, expected) => {
    expect(names(offeredTemplates(templates, restrictions, enrollment))).toEqual(expected);
  });

  it('never offers the receipt, whatever context its kind claims', () => {
    const misfiled = [
      template('Chitanță', type('t-receipt', 'payment_receipt', 'enrollment')),
      { ...template('Fără tip', type('t-x', 'x', 'enrollment')), template_type: null }
    ];
    expect(offeredTemplates(misfiled, [], { category_id: 'cat-B' })).toEqual([]);
    expect(offeredTemplates(misfiled, [], null)).toEqual([]);
  });
});

describe('document display name', () => {
  it.each([
    [{ document_name: 'x.pdf', template: { name: 'Contract Școlarizare' }, document_type: { name: 'training_contract' } }, 'Contract Școlarizare'],
    [{ document_name: 'x.pdf', template: null, document_type: { name: 'training_contract' } }, 'training_contract'],
    [{ document_name: 'Turcanu_Stefan_Contract_Scolarizare_20260305_1A2B3C4D.PDF' }, 'Turcanu Stefan Contract Scolarizare'],
    [{ document_name: 'CERERE_sef_serviciu.pdf' }, 'Cerere Sef Serviciu.pdf'],
    [{ document_name: '' }, 'Document'],
    [{ document_name: '_20260305_1a2b3c4d.pdf' }, 'Document']
  ])('%o is shown as %s', (document, expected) => {
    expect(documentDisplayName(document as never)).toBe(expected);
  });
});

describe('service badge colours', () => {
  it.each([
    ['A2', 'orange'],
    ['BE', 'blue'],
    ['C1E', 'green'],
    ['D*', 'purple'],
    ['Tv', 'yellow'],
    ['X', 'gray'],
    [null, 'gray']
  ])('%s is %s', (code, colour) => {
    expect(categoryBadgeClasses(code)).toContain(`bg-${colour}-100`);
  });
});

describe('student record of a document', () => {
  const student = {
    id: 's1',
    first_name: 'Ștefan',
    last_name: 'Țurcanu',
    cnp: '1940314120019',
    citizenship: '',
    birth_country: null,
    id_document_type: null,
    birth_county: null,
    city: 'Cluj-Napoca',
    enrollment_date: '2026-01-10',
    enrollment_number: 'S/1/2026',
    arr_registry: 'ARR-S',
    status: 'active',
    medical_certificate_valid_until: '2027-01-01'
  };
  const main = { code: 'B', name: 'Curs Complet' };
  const currentGroup = { name: 'Grupa 1', series: { name: 'Seria A' } };

  it('sends every one of the 43 fields as text', () => {
    const record = buildStudentData({ student });
    expect(Object.keys(record)).toEqual([...studentDataFields]);
    expect(studentDataFields).toHaveLength(43);
    expect(Object.values(record).every((value) => typeof value === 'string')).toBe(true);
  });

  it('falls back to the defaults and what the CNP says', () => {
    const record = buildStudentData({ student });
    expect([record.citizenship, record.birth_country, record.id_document_type]).toEqual(['Română', 'Romania', 'carte_identitate']);
    expect([record.gender, record.birth_county]).toEqual(['Masculin', 'Cluj']);
    expect(record.medical_certificate_expiry).toBe('2027-01-01');
    // A CNP that does not decode says nothing.
    const short = buildStudentData({ student: { ...student, cnp: '194031412001' } });
    expect([short.gender, short.birth_county]).toEqual(['', '']);
  });

  it('takes the enrolment first and the student where the enrolment has nothing', () => {
    const enrollment = {
      enrollment_date: '2026-03-05',
      enrollment_number: '',
      arr_registry: null,
      completion_date: null,
      status: 'withdrawn',
      category: { code: 'C', name: 'Curs Camion' },
      group: { name: 'Grupa C', series: { name: 'Seria C' } }
    };
    const record = buildStudentData({ student, enrollment, mainCategory: main, currentGroup });
    expect([record.enrollment_date, record.enrollment_number, record.arr_registry, record.status]).toEqual(['2026-03-05', 'S/1/2026', 'ARR-S', 'withdrawn']);
    expect([record.category, record.category_code, record.series, record.group]).toEqual(['Curs Camion', 'C', 'Seria C', 'Grupa C']);
  });

  it('uses the main service and current group for the general group', () => {
    const record = buildStudentData({ student, mainCategory: { code: 'BE', name: '' }, currentGroup });
    expect([record.category, record.category_code, record.series, record.group]).toEqual(['BE', 'BE', 'Seria A', 'Grupa 1']);
    const none = buildStudentData({ student });
    expect([none.category, none.category_code]).toEqual(['', '']);
  });
});

describe('staff and vehicle records', () => {
  it('fills the instructor, the theory teacher and the plates', () => {
    const row = {
      first_name: 'Ana',
      last_name: 'Pop',
      license_number: null,
      license_issue_date: '2019-04-02',
      certificate_series: 'IA',
      certificate_number: '0045',
      certificate_issue_date: null,
      certificate_expiry_date: '2028-01-01'
    };
    expect(instructorRecord(row)).toEqual({ name: 'Ana Pop', license: '', license_date: '2019-04-02' });
    expect(professorRecord(row)).toMatchObject({ certificate_series: 'IA', certificate_issue_date: '', certificate_expiry: '2028-01-01' });
    expect(instructorRecord(null)).toEqual({});
    expect(registrationPair({ vehicle: { registration_number: 'CJ-10-SDM' }, trailer: null })).toEqual({ vehicle: 'CJ-10-SDM', trailer: '' });
  });
});

describe('invoice summary of a document', () => {
  const newest = { id: 'i2', invoice_number: 'SD-2', invoice_date: '2026-03-01', total_price: 1250.5, base_price: 1500, discount_value: null };
  const older = { id: 'i1', invoice_number: 'SD-1', invoice_date: '2025-03-01', total_price: 99, base_price: 99, discount_value: 0 };
  const rows = (id: string, n: number) => Array.from({ length: n }, () => ({ student_invoice_id: id }));

  it.each([
    ['no invoice: the main service price, 3 instalments', [], [], 1800, { number: '', date: '', total: '1800', base_price: '1800', discount: '0', installments_count: 3 }],
    ['no invoice and no service', [], [], null, { number: '', date: '', total: '', base_price: '', discount: '0', installments_count: 3 }],
    ['the newest invoice and its own instalments', [newest, older], [...rows('i2', 2), ...rows('i1', 5)], 1800, { number: 'SD-2', date: '2026-03-01', total: '1250.5', base_price: '1500', discount: '0', installments_count: 2 }],
    ['an invoice without instalments counts 3', [newest], [], 1800, { number: 'SD-2', date: '2026-03-01', total: '1250.5', base_price: '1500', discount: '0', installments_count: 3 }],
    ['a total of 0 is not replaced', [{ ...newest, total_price: 0, base_price: null }], rows('i2', 1), 1800, { number: 'SD-2', date: '2026-03-01', total: '0', base_price: '1800', discount: '0', installments_count: 1 }]
  ])('%s', (_, invoices, installments, fallback, expected) => {
    expect(invoiceRecord(invoices, installments, fallback)).toEqual(expected);
  });
});
