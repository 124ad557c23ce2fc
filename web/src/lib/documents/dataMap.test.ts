import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { buildDocumentDataMap, formatDocumentDate, markupKeys } from './dataMap';
import { escapeHtml } from './htmlEscape';
import type { GenerateDocumentRequest } from './nativeDocuments';
import type { SchoolDocumentData, StudentDocumentData } from './records';

const repo = new URL('../../../../', import.meta.url);
const readJson = (path: string) => JSON.parse(readFileSync(new URL(path, repo), 'utf8'));

// The native map of the same requests, built on 5 March 2025 (the native tests check it too).
const nativeMaps: Record<string, Record<string, string>> = readJson('tests/fixtures/data_map/demo-maps.json');
const requestFiles: Record<string, string> = {
  'request.json': 'templates/demo/request.json',
  'request-long.json': 'templates/demo/request-long.json',
  'request-minimal.json': 'tests/fixtures/data_map/request-minimal.json'
};
const march5 = new Date(2025, 2, 5, 10, 30);

// Keys only the web map has: the lists of all of a student's enrolments.
const webOnlyKeys = ['student.all_enrollment_numbers', 'student.enrollment_count', 'student.all_categories'];

function webMapOf(request: GenerateDocumentRequest) {
  return buildDocumentDataMap(
    {
      student: request.student,
      school: request.school,
      invoice: request.invoice,
      instructor: request.instructor,
      professor: request.professor,
      registrationNumbers: { vehicle: request.vehicle?.registration_number, trailer: request.trailer?.registration_number }
    },
    march5
  );
}

describe('the web map against the native map', () => {
  it.each(Object.keys(requestFiles))('%s: every native key has the same text, escaped once', (name) => {
    const native = nativeMaps[name];
    expect(native, `no native map for ${name}`).toBeDefined();
    const web = webMapOf(readJson(requestFiles[name]));
    for (const [key, value] of Object.entries(native)) {
      // The native fill escapes when it inserts; the web map escapes when it builds.
      const expected = markupKeys.includes(key) ? value : escapeHtml(value);
      expect(web[key], key).toBe(expected);
    }
    // A key the native map leaves out is one the web map prints empty (the native fill then
    // leaves the placeholder visible), apart from the lists only the web map knows.
    for (const [key, value] of Object.entries(web)) {
      if (key in native || webOnlyKeys.includes(key)) continue;
      expect(value, key).toBe('');
    }
  });

  it('the full demo record leaves no key of the native map out', () => {
    const native = nativeMaps['request.json'];
    const web = webMapOf(readJson(requestFiles['request.json']));
    expect(Object.keys(native).filter((key) => !(key in web))).toEqual([]);
    expect(Object.keys(native).length).toBeGreaterThan(90);
  });
});

const school: SchoolDocumentData = { name: 'S', address: 'A', city: 'C', county: 'J', phone: 'P', email: 'E' };
const student = (fields: Partial<StudentDocumentData> = {}): StudentDocumentData => ({
  id: 's1',
  first_name: 'Ana',
  last_name: 'Pop',
  ...fields
});
const mapOf = (fields: Partial<StudentDocumentData>) => buildDocumentDataMap({ student: student(fields), school, invoice: null, instructor: null, professor: null, registrationNumbers: null }, march5);

describe('buildDocumentDataMap', () => {
  it.each([
    ['CNP first digit 9 is female', { cnp: '9960523400011' }, { 'student.sex_f': 'X', 'student.sex_m': '', 'student.gender': 'Feminin', 'student.gender_short': 'F', 'student.birth_year': '2096' }],
    ['odd calendar day printed as written', { birth_date: '1999-02-30' }, { 'student.birth_date': '30.02.1999', 'student.birth_day': '30' }],
    ['a birth date without two "-" stays and sets no parts', { birth_date: '23/05/1996' }, { 'student.birth_date': '23/05/1996', 'student.birth_year': undefined }],
    ['no CNP: birth county feeds the city', { birth_county: 'Cluj', birth_place: 'Dej' }, { 'student.birth_place': 'Dej', 'student.birth_county': 'Cluj', 'student.birth_city': 'Cluj' }],
    ['full CNP: birth place feeds the city', { cnp: '1960523120011', birth_county: 'Cluj', birth_place: 'Dej' }, { 'student.birth_city': 'Dej', 'student.birth_place': 'Dej', 'student.birth_county': 'Cluj' }],
    ['full CNP alone: county of the code', { cnp: '1960523410011' }, { 'student.birth_county': 'București - Sector 1', 'student.birth_city': 'București - Sector 1' }],
    ['empty CNP gives no CNP keys', { cnp: '' }, { 'student.cnp': undefined, 'student.sex_f': undefined }],
    ['enrolment suffix', { enrollment_number: '12/2024/B' }, { 'student.enrollment_number_suffix': '2024', 'student.enrollment_count': '1' }],
    ['enrolment suffix empty part', { enrollment_number: '12//B' }, { 'student.enrollment_number_suffix': '12//B' }],
    ['enrolment suffix without "/"', { enrollment_number: '12' }, { 'student.enrollment_number_suffix': '12' }],
    ['enrolment lists', { enrollment_numbers: ['1/B', '2/C'], enrollment_categories: ['B', 'C'] }, { 'student.all_enrollment_numbers': '1/B, 2/C', 'student.enrollment_count': '2', 'student.all_categories': 'B, C' }],
    ['identity card without series', { id_number: '7' }, { 'student.id_formatted': 'Carte de Identitate seria  nr. 7', 'student.is_carte_identitate': 'true' }],
    ['other identity document', { id_document_type: 'altul', id_number: '7' }, { 'student.id_document_label': 'Act de identitate', 'student.id_formatted': 'Act de identitate nr. 7', 'student.is_not_carte_identitate': 'true' }],
    ['markup keys escape their parts only', { previous_name: 'Ionescu & <Fiica>', address: 'Calea <b>', address_number: '  ', city: 'Cluj' }, {
      'student.previous_name_section': 'Numele anterior <strong>Ionescu &amp; &lt;Fiica&gt;</strong>',
      'student.address_full_labels': 'Str. <strong>Calea &lt;b&gt;</strong>, Oraș <strong>Cluj</strong>',
      'student.address_full': 'Calea &lt;b&gt;, Cluj'
    }]
  ] as Array<[string, Partial<StudentDocumentData>, Record<string, string | undefined>]>)('%s', (_name, fields, expected) => {
    const map = mapOf(fields);
    for (const [key, value] of Object.entries(expected)) expect(map[key], key).toBe(value);
  });

  it('escapes a school name once and prints the missing records as empty texts', () => {
    const map = buildDocumentDataMap({ student: student(), school: { ...school, name: `A & B <Școala> "x" 'y'` } }, march5);
    expect(map['school.name']).toBe('A &amp; B &lt;Școala&gt; &quot;x&quot; &#39;y&#39;');
    for (const key of ['invoice.number', 'invoice.date', 'invoice.total', 'invoice.base_price', 'invoice.discount', 'invoice.installments_count',
      'school.instructor_name', 'school.professor_certificate_expiry', 'vehicle.registration_number', 'school.cui']) {
      expect(map[key], key).toBe('');
    }
    expect(map['current.date']).toBe('05.03.2025');
    expect(map['current.year']).toBe('2025');
  });

  it('takes the invoice and the staff records', () => {
    const map = buildDocumentDataMap(
      {
        student: student(),
        school,
        invoice: { number: 'F-1', date: '2024-03-05', total: '1250.5', installments_count: 3 },
        instructor: { name: 'Ion Pop', license_date: '2010-09-30' },
        professor: { name: 'Dan', certificate_expiry: '2027-12-31' },
        registrationNumbers: { vehicle: 'CJ 01 ABC', trailer: null }
      },
      march5
    );
    expect(map).toMatchObject({
      'invoice.number': 'F-1',
      'invoice.date': '05.03.2024',
      'invoice.total': '1250.5',
      'invoice.installments_count': '3',
      'school.instructor_license_date': '30.09.2010',
      'school.professor_certificate_expiry': '31.12.2027',
      'vehicle.registration_number': 'CJ 01 ABC',
      'trailer.registration_number': ''
    });
  });
});

describe('formatDocumentDate', () => {
  it.each([
    ['2024-03-05', '05.03.2024'],
    ['', ''],
    ['2024-03', '2024-03'],
    ['2024-3-5-x', '2024-3-5-x']
  ])('%s gives %s', (input, output) => expect(formatDocumentDate(input)).toBe(output));
});

describe('the street after the templates\' own "Str."', () => {
  // The same table checks the native map.
  const streets: Array<[string, string]> = readJson('tests/fixtures/data_map/streets.json');
  it.each(streets)('%s prints as %s', (typed, printed) => {
    const m = mapOf({ address: typed });
    expect(m['student.address']).toBe(escapeHtml(printed));
    expect(m['student.address_full_labels']).toBe(`Str. <strong>${escapeHtml(printed)}</strong>`);
    expect(m['student.address_full']).toBe(escapeHtml(typed));
  });
});
