import { describe, expect, it } from 'vitest';
import { signupErrorMessage } from './signupErrors';
import { emptySignupFields, signupRecords, validateAdminStep, validateSchoolStep } from './signupForm';

describe('sign-up errors', () => {
  it.each([
    [{ message: 'For security purposes, you can only request this after 37 seconds.' }, 'Prea multe încercări. Vă rugăm să așteptați 37 secunde înainte de a încerca din nou.'],
    [{ message: 'you can only request this after a while' }, 'Prea multe încercări. Vă rugăm să așteptați 60 secunde înainte de a încerca din nou.'],
    [{ message: 'email rate limit exceeded' }, 'Prea multe încercări. Vă rugăm să așteptați un minut înainte de a încerca din nou.'],
    [new Error('Eroare la crearea școlii: CUI existent'), 'Eroare la crearea școlii: CUI existent'],
    [{}, 'Eroare la înregistrare. Vă rugăm să încercați din nou.']
  ])('%j', (error, message) => {
    expect(signupErrorMessage(error)).toBe(message);
  });
});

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
