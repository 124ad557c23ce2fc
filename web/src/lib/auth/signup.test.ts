import { describe, expect, it } from 'vitest';
import { emptySignupFields, signupRecords, validateAdminStep, validateSchoolStep } from './signupForm';

describe('sign-up form', () => {
  it('reports step 1 failures in field order, the first one being the name', () => {
    expect(validateSchoolStep(emptySignupFields())[0]).toBe('Numele școlii este obligatoriu');
    const fields = { ...emptySignupFields(), schoolName: 'ABC', cui: 'RO 1', address: 'Str. 1', city: 'Cluj', county: 'Cluj', schoolPhone: '+40812', schoolEmail: 'x' };
    expect(validateSchoolStep(fields)).toEqual(['CUI invalid', 'Format telefon invalid (ex: +40...)', 'Format email invalid']);
  });

  it('checks the administrator step', () => {
    const fields = { ...emptySignupFields(), firstName: 'Ion', lastName: 'Pop', adminEmail: 'ion@x.ro', password: 'abc', confirmPassword: 'abd' };
    expect(validateAdminStep(fields)).toEqual(['Parolă invalidă', 'Parolele nu se potrivesc']);
  });

  it('sends the fiscal code with RO, and leaves out empty optional fields', () => {
    const fields = {
      ...emptySignupFields(), schoolName: 'ABC', cui: '12345678', address: 'Str. 1', city: 'Cluj', county: 'Cluj',
      schoolPhone: '+40712345678', schoolEmail: 'a@b.ro', firstName: 'Ion', lastName: 'Pop', adminEmail: 'ion@b.ro', password: 'Parola123'
    };
    const { school, admin } = signupRecords(fields);
    expect(school.cui).toBe('RO12345678');
    expect('reg_com' in school).toBe(false);
    expect('phone' in admin).toBe(false);
    expect(signupRecords({ ...fields, cui: '' }).school.cui).toBeUndefined();
  });
});
