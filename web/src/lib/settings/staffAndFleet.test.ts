// The rules of the users, vehicles and staff dialogs: the plate check, the expiry refusals and
// highlights (a 30-day window of 24-hour days across month ends), the staff save order and
// the generated password.
import { describe, expect, it } from 'vitest';
import { LICENSE_CATEGORY_CODES } from '$lib/helpers/licenceCategories';
import { checkPlate, checkVehicleDates, invalidPlateMessage, vehicleCategoryChoices, vehicleNeedsAttention, vehicleValues, newVehicleForm } from './vehicleForm';
import {
  checkInstructorForm,
  checkProfessorForm,
  newStaffForm,
  staffBounds,
  staffLengthMessages,
  staffNeedsAttention,
  staffValues,
  type StaffForm
} from './staffForm';
import { generatePassword, roleLabel } from './userForm';
import type { InstructorRow } from '$lib/services/instructors';

describe('plate check', () => {
  it.each([
    // typed, stored plate of the edited vehicle, stored as, refused, asks
    ['b 123 abc', null, 'B-123-ABC', false, false],
    ['CJ12ABC', null, 'CJ-12-ABC', false, false],
    ['  cj-12 abc ', null, 'CJ-12-ABC', false, false],
    ['M-AB-1234', null, 'M-AB-1234', false, true],
    ['m ab 1234', 'M-AB-1234', 'M-AB-1234', false, false],
    ['M-AB-1235', 'M-AB-1234', 'M-AB-1235', false, true],
    ['B-1234-AB', null, 'B-1234-AB', false, true],
    ['X', null, 'X', true, false],
    ['B_123_ABC', null, 'B_123_ABC', true, false],
    ['B--', null, 'B', true, false]
  ])('%j (stored %j) becomes %j', (typed, stored, plate, refused, asks) => {
    const check = checkPlate(typed, stored);
    expect(check.plate).toBe(plate);
    expect(check.error).toBe(refused ? invalidPlateMessage : null);
    expect(check.askForeign).toBe(asks);
  });

  it('writes the plate in upper case and empty texts as null', () => {
    const values = vehicleValues({ ...newVehicleForm(new Date('2026-03-01T10:00:00Z')), registration_number: 'm-ab-1234', make: '  Dacia ', model: ' ', category: '' });
    expect(values).toMatchObject({ registration_number: 'M-AB-1234', make: 'Dacia', model: null, category: null, notes: null, vignette_expiry: null, year: 2026 });
  });
});

describe('expiry refusals and highlights', () => {
  const at = (iso: string) => new Date(iso);

  it.each([
    // now, insurance, itp, refusal
    ['2026-05-10T08:00:00Z', '', '2026-06-01', 'Data de expirare a asigurării este obligatorie'],
    ['2026-05-10T08:00:00Z', '2026-06-01', '', 'Data de expirare a ITP este obligatorie'],
    ['2026-05-10T08:00:00Z', '2026-05-09', '2026-06-01', 'Asigurarea este expirată'],
    ['2026-05-10T20:30:00Z', '2026-05-10', '2026-06-01', null], // valid through the whole local day
    ['2026-05-10T21:30:00Z', '2026-05-10', '2026-06-01', 'Asigurarea este expirată'], // 00:30 of the next day in Bucharest
    ['2026-05-10T08:00:00Z', '2026-06-01', '2026-05-09', 'ITP este expirat'],
    ['2026-05-10T08:00:00Z', '2026-05-11', '2026-05-11', null]
  ])('at %s insurance %j and ITP %j: %j', (now, insurance, itp, refusal) => {
    expect(checkVehicleDates({ insurance_expiry: insurance, itp_expiry: itp }, at(now))).toBe(refusal);
  });

  it.each([
    // now, expiry date, inside the 30-day window
    ['2026-01-15T12:00:00Z', '2026-02-14', true],
    ['2026-01-15T12:00:00Z', '2026-02-15', false],
    ['2026-01-31T10:00:00Z', '2026-03-02', true], // 30 days on from 31 January cross February's 28 days
    ['2026-01-31T10:00:00Z', '2026-03-03', false],
    ['2028-01-31T10:00:00Z', '2028-03-01', true], // leap year: the window ends a day earlier in March
    ['2028-01-31T10:00:00Z', '2028-03-02', false],
    ['2026-12-15T00:00:00Z', '2027-01-13', true], // across the year end
    ['2026-12-15T00:00:00Z', '2027-01-14', true], // 30 days left, counted in local days
    ['2026-12-15T00:00:00Z', '2027-01-15', false],
    ['2026-05-10T08:00:00Z', '2026-05-09', true], // already expired
    ['2026-05-10T08:00:00Z', null, false]
  ])('at %s a vehicle whose ITP expires %j is highlighted: %s', (now, date, highlighted) => {
    expect(vehicleNeedsAttention({ insurance_expiry: '2030-01-01', itp_expiry: date }, at(now))).toBe(highlighted);
    expect(vehicleNeedsAttention({ insurance_expiry: date, itp_expiry: '2030-01-01' }, at(now))).toBe(highlighted);
  });

  const person = (values: Partial<InstructorRow>): InstructorRow =>
    ({ id: 'p', school_id: 's', is_instructor: true, is_professor: true, first_name: 'Ana', last_name: 'Pop', categories: ['B'], is_active: true, ...values }) as InstructorRow;

  it.each([
    // papers, highlighted on the instructors page, on the theory-teacher page
    [{ medical_file_expiry_date: '2026-03-30' }, true, true], // 29 days ahead
    [{ certificate_expiry_date: '2026-03-02' }, false, false], // the certificate counts on neither page
    [{ license_expiry_date: '2026-03-10' }, true, false], // the licence only on the instructors page
    [{ criminal_record_expiry_date: '2026-02-20' }, true, true],
    [{ psychological_test_expiry_date: '2026-05-01', license_expiry_date: '2027-01-01' }, false, false]
  ])('papers %j: instructors %s, theory teachers %s', (papers, onInstructors, onTeachers) => {
    const now = at('2026-03-01T09:00:00Z');
    expect(staffNeedsAttention(person(papers), 'instructor', now)).toBe(onInstructors);
    expect(staffNeedsAttention(person(papers), 'professor', now)).toBe(onTeachers);
  });
});

describe('staff saves', () => {
  const now = new Date('2026-03-01T09:00:00Z');
  const instructor = (values: Partial<StaffForm>): StaffForm => ({
    ...newStaffForm('instructor'),
    first_name: 'Ana',
    last_name: 'Pop',
    certificate_series: 'AB',
    certificate_number: '123',
    license_expiry_date: '2027-01-01',
    certificate_expiry_date: '2028-01-01',
    categories: ['B'],
    ...values
  });

  it.each([
    [{}, null],
    [{ categories: [] }, 'Selectați cel puțin o categorie'],
    [{ categories: [], first_name: 'A' }, 'Selectați cel puțin o categorie'],
    [{ first_name: ' A ' }, 'Prenumele și numele trebuie să aibă cel puțin 2 caractere'],
    [{ phone: '+40712' }, 'Număr de telefon invalid'],
    [{ phone: '' }, null],
    [{ license_expiry_date: '' }, 'Data de expirare a permisului este obligatorie'],
    [{ certificate_expiry_date: '' }, 'Data de expirare a atestatului este obligatorie'],
    [{ license_expiry_date: '2026-03-01' }, null],
    [{ license_expiry_date: '2026-02-28' }, 'Permisul este expirat']
  ])('instructor %j: %j', (values, refusal) => {
    expect(checkInstructorForm(instructor(values), now)).toBe(refusal);
  });

  it.each<[Partial<StaffForm>, string | null]>([
    [{ certificate_series: '' }, 'Câmpurile certificatului (serie, număr, dată expirare) sunt obligatorii pentru profesori'],
    [{ certificate_series: '', is_professor: false }, null],
    [{ license_expiry_date: '', categories: null }, null],
    [{ last_name: 'P' }, 'Prenumele și numele trebuie să aibă cel puțin 2 caractere']
  ])('theory teacher %j: %j', (values, refusal) => {
    expect(checkProfessorForm({ ...instructor(values), is_professor: values.is_professor ?? true })).toBe(refusal);
  });

  it('writes trimmed names, null for empty texts and dates, and the categories given', () => {
    const values = staffValues(instructor({ first_name: '  Ana ', email: '', notes: '', user_id: '' }), null);
    expect(values).toMatchObject({ first_name: 'Ana', email: null, notes: null, user_id: null, categories: null, medical_file_expiry_date: null, license_expiry_date: '2027-01-01' });
    expect(newStaffForm('professor')).toMatchObject({ is_instructor: false, is_professor: true, categories: null });
  });
});

describe('categories, roles and passwords', () => {
  it.each([
    [['BE'], [], ['B', 'BE']],
    [['B', 'C'], ['D'], ['B', 'C', 'D']],
    [[], ['D'], [...LICENSE_CATEGORY_CODES]]
  ])('active services %j with %j offer %j', (active, extra, offered) => {
    expect(vehicleCategoryChoices(active, extra)).toEqual(offered);
  });

  it('labels the secretary role in Romanian and a missing role as N/A', () => {
    expect([roleLabel('Secretary'), roleLabel('Admin'), roleLabel(null)]).toEqual(['Secretar', 'Admin', 'N/A']);
  });

  it('draws 12 unambiguous characters and rejects the biased top of the random range', () => {
    for (let i = 0; i < 200; i++) {
      const password = generatePassword();
      expect(password).toHaveLength(12);
      expect(password).toMatch(/^[A-HJ-NP-Za-km-np-z2-9!@#$%]{12}$/);
    }
    const draws = [0xffff_ffff, 0, 60, 61];
    const fake = (array: Uint32Array) => {
      array[0] = draws.length > 0 ? draws.shift()! : 1;
      return array;
    };
    expect(generatePassword(fake).slice(0, 3)).toBe('A%A'); // the first draw lies above the last full block of 61
  });
});

describe('staff texts printed by the documents', () => {
  it.each(Object.entries(staffBounds))('%s is bounded', (field, bound) => {
    const at = 'Ț'.repeat(bound.max);
    expect(staffLengthMessages({ ...newStaffForm('instructor'), [field]: ` ${at} ` })).toEqual({});
    expect(staffLengthMessages({ ...newStaffForm('instructor'), [field]: at + 'a' })).toEqual({ [field]: bound.message });
  });
});
