import { describe, expect, it } from 'vitest';
import { enrollmentStartValues, validateEnrollment } from './enrollmentFormRules';

const today = '2026-03-10';
const valid = { ...enrollmentStartValues(null, today), category_id: 'c1' };

describe('enrolment form rules', () => {
  it('starts today and active, or from the stored enrolment', () => {
    expect(enrollmentStartValues(null, today)).toMatchObject({ enrollment_date: today, status: 'active', category_id: '' });
    expect(enrollmentStartValues({ enrollment_date: null, status: 'withdrawn', notes: 'x' }, today)).toMatchObject({
      enrollment_date: today, status: 'withdrawn', notes: 'x'
    });
  });

  it.each([
    ['valid', {}, {}],
    ['no service', { category_id: '' }, { category_id: 'Categoria este obligatorie' }],
    ['no date', { enrollment_date: '' }, { enrollment_date: 'Data înscrierii este obligatorie' }],
    ['future date', { enrollment_date: '2026-03-11' }, { enrollment_date: 'Data înscrierii nu poate fi în viitor' }],
    ['long number', { enrollment_number: 'x'.repeat(51) }, { enrollment_number: 'Număr de înregistrare prea lung' }],
    ['long registry', { arr_registry: 'x'.repeat(101) }, { arr_registry: 'Registru ARR prea lung' }],
    ['completion before start', { completion_date: '2026-03-09' }, { completion_date: 'Data finalizării trebuie să fie după data înscrierii' }],
    ['completion the same day', { completion_date: today }, {}],
    ['unknown status', { status: 'gone' }, { status: 'Status invalid' }],
    ['long notes', { notes: 'x'.repeat(2001) }, { notes: 'Notele sunt prea lungi' }]
  ])('%s', (_name, change, expected) => {
    expect(validateEnrollment({ ...valid, ...change }, today)).toEqual(expected);
  });
});
