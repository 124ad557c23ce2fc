import { describe, expect, it } from 'vitest';
import { profileBounds } from '$lib/settings/profileForm';
import { cityBound, emptySignupFields, signupRecords, validateAdminStep, validateSchoolStep, type SignupFields } from './signupForm';

describe('sign-up form', () => {
  it('reports step 1 failures in field order, the first one being the name', () => {
    expect(validateSchoolStep(emptySignupFields())[0]).toBe('Numele școlii este obligatoriu');
    const fields = { ...emptySignupFields(), schoolName: 'ABC', cui: 'RO 1', address: 'Str. 1', city: 'Cluj', county: 'Cluj', schoolPhone: '+40812', schoolEmail: 'x' };
    expect(validateSchoolStep(fields)).toEqual(['CUI invalid', 'Format telefon invalid (ex: +40...)', 'Format email invalid']);
  });

  describe('holds the school\'s texts to what the profile and the documents hold', () => {
    const valid: SignupFields = {
      ...emptySignupFields(), schoolName: 'ABC', cui: 'RO12345678', regCom: 'J40/1234/2020', address: 'Str. 1', city: 'Cluj-Napoca',
      county: 'Cluj', schoolPhone: '+40712345678', schoolEmail: 'a@b.ro'
    };
    // Letters with diacritics count once each, as the database counts them; blanks around a value do not count.
    const email = (length: number) => `${'ș'.repeat(length - 9)}@scoal.ro`;
    const cases: [string, Partial<SignupFields>, string[]][] = [
      ['name at its bound', { schoolName: `  ${'Ș'.repeat(100)}  ` }, []],
      ['name past its bound', { schoolName: 'Ș'.repeat(101) }, [profileBounds.name.message]],
      ['address at its bound', { address: 'ț'.repeat(150) }, []],
      ['address past its bound', { address: 'ț'.repeat(151) }, [profileBounds.address.message]],
      ['city at its bound', { city: 'Câmpulung'.padEnd(60, 'ă') }, []],
      ['city past its bound', { city: 'Câmpulung'.padEnd(61, 'ă') }, [cityBound.message]],
      ['trade register number at its bound', { regCom: 'J'.padEnd(30, '0') }, []],
      ['trade register number past its bound', { regCom: 'J'.padEnd(31, '0') }, [profileBounds.reg_com.message]],
      ['fiscal code of ten digits, sent with RO', { cui: '1234567890' }, []],
      ['e-mail at its bound', { schoolEmail: email(80) }, []],
      ['e-mail past its bound', { schoolEmail: email(81) }, [profileBounds.email.message]],
      ['a malformed e-mail past its bound names the format only', { schoolEmail: 'x'.repeat(81) }, ['Format email invalid']],
      ['a blank city is missing, not long', { city: ' '.repeat(70) }, ['Orașul este obligatoriu']],
      [
        'every field past its bound, in field order',
        { schoolName: 'a'.repeat(101), regCom: 'b'.repeat(31), address: 'c'.repeat(151), city: 'd'.repeat(61), schoolEmail: email(81) },
        [profileBounds.name.message, profileBounds.reg_com.message, profileBounds.address.message, cityBound.message, profileBounds.email.message]
      ]
    ];
    it.each(cases)('%s', (_case, change, expected) => {
      expect(validateSchoolStep({ ...valid, ...change })).toEqual(expected);
    });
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
