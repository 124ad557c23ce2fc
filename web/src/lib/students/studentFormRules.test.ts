import { describe, expect, it } from 'vitest';
import {
  cnpFill, cnpInfoLine, fieldMessage, hasExpired, startValues, studentRow, summaryText, validateAll, type StudentValues
} from './studentFormRules';

const today = '2026-12-17';
const WEIGHTS = [2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9];
/** A CNP with the right control digit from its first twelve digits. */
function cnp(first12: string): string {
  const sum = [...first12].reduce((acc, digit, i) => acc + Number(digit) * WEIGHTS[i], 0);
  const control = sum % 11 === 10 ? 1 : sum % 11;
  return first12 + control;
}

const valid = (): StudentValues => ({ ...startValues(null, today), first_name: 'Ion', last_name: 'Popescu', cnp: cnp('180010143001') });

describe('CNP on the form', () => {
  it.each([
    [cnp('180010143001'), '✓ Masculin, născut(ă) la 01.01.1980, București - Sector 3', { birthDate: '1980-01-01', county: 'București' }],
    [cnp('296022912345'), '✓ Feminin, născut(ă) la 29.02.1996, Cluj', { birthDate: '1996-02-29', county: 'Cluj' }],
    [cnp('508071599000'), '✓ Masculin, născut(ă) la 15.07.2008, Necunoscut', { birthDate: '2008-07-15', county: 'Necunoscut' }],
    [cnp('798050140000'), '✓ Masculin, născut(ă) la 01.05.1998, București', { birthDate: '1998-05-01', county: 'București' }]
  ])('%s reads as "%s"', (code, line, fill) => {
    expect(cnpInfoLine(code)).toBe(line);
    expect(cnpFill(code)).toEqual(fill);
  });

  it.each([
    ['', 'CNP-ul este obligatoriu'],
    ['12345', 'CNP invalid (trebuie să conțină 13 cifre)'],
    [cnp('080010143001'), 'CNP invalid (prima cifră este incorectă)'],
    [cnp('180023043001'), 'CNP invalid: dată invalidă din CNP'],
    [cnp('527121743001'), 'CNP invalid: data nașterii din CNP este în viitor'],
    [cnp('512121843001'), 'CNP invalid: vârsta minimă este 14 ani'],
    [cnp('512121743001'), ''],
    [cnp('125121743001'), 'CNP invalid: vârsta maximă este 100 de ani'],
    // One age rule with the birth-date field: 100 years today passes, 100 years and 1 day does not.
    [cnp('126121743001'), ''],
    [cnp('126121643001'), 'CNP invalid: vârsta maximă este 100 de ani'],
    [cnp('180010143001').slice(0, 12) + ((Number(cnp('180010143001')[12]) + 1) % 10), 'CNP invalid (cifra de control incorectă)']
  ])('%s → "%s"', (code, message) => {
    expect(fieldMessage('cnp', { ...valid(), cnp: code }, false, today)).toBe(message);
  });
});

describe('field rules', () => {
  it.each([
    ['birth_date', '2012-12-17', ''],
    ['birth_date', '2012-12-18', 'Dată invalidă'],
    ['birth_date', '1926-12-17', ''],
    ['birth_date', '1926-12-16', 'Dată invalidă'],
    ['postal_code', '12345', 'Codul poștal trebuie să conțină 6 cifre'],
    ['postal_code', '400123', ''],
    ['id_number', 'ab12', 'Numărul CI trebuie să conțină 1-12 cifre'],
    ['id_series', 'cj', 'Seria CI trebuie să conțină 2 litere mari'],
    ['id_series', 'CJ', ''],
    ['id_expiry_date', '2026-12-16', 'CI-ul nu trebuie să fie expirat'],
    ['id_expiry_date', today, ''],
    ['enrollment_date', '2026-12-18', 'Data înscrierii nu poate fi în viitor'],
    ['phone', '+40712', 'Număr de telefon invalid'],
    ['phone', '+40712345678', ''],
    ['email', 'ion@', 'Adresă de email invalidă'],
    ['first_name', 'I', 'Prenumele trebuie să conțină cel puțin 2 caractere'],
    ['first_name', '  ', 'Prenumele este obligatoriu'],
    ['last_name', 'x'.repeat(101), 'Numele este prea lung'],
    ['notes', 'x'.repeat(2001), 'Notele sunt prea lungi']
  ] as const)('%s = %j → "%s"', (field, value, message) => {
    expect(fieldMessage(field, { ...valid(), [field]: value }, false, today)).toBe(message);
  });

  it('judges document fields by their kind', () => {
    const passport = { ...valid(), id_document_type: 'pasaport', id_number: 'AB12CD34' };
    expect(fieldMessage('id_number', passport, false, today)).toBe('');
    expect(fieldMessage('id_series', { ...passport, id_series: 'XY' }, false, today)).toBe('Seria nu este necesară pentru acest tip de document');
  });

  it('compares paired dates as calendar dates', () => {
    expect(fieldMessage('id_issue_date', { ...valid(), id_issue_date: '2027-01-01', id_expiry_date: '2027-01-01' }, false, today)).toBe(
      'Data eliberării trebuie să fie înainte de expirare'
    );
    expect(fieldMessage('completion_date', { ...valid(), enrollment_date: '2026-12-01', completion_date: '2026-12-01' }, false, today)).toBe('');
    expect(fieldMessage('medical_certificate_date', { ...valid(), medical_certificate_date: '2026-12-10', medical_certificate_valid_until: '2026-12-10' }, false, today)).toBe(
      'Data certificatului trebuie să fie înainte de expirare'
    );
  });

  it('shows the last failing rule at submit, so an empty first name names only "Prenume"', () => {
    const messages = validateAll({ ...valid(), first_name: '' }, today);
    expect(messages).toEqual({ first_name: 'Prenumele trebuie să conțină cel puțin 2 caractere' });
    expect(summaryText(messages)).toBe('Nu se poate salva. Verificați câmpurile: Prenume.');
  });
});

describe('start values and the row written', () => {
  it('gives a new student today and "active", and an edit only what it has', () => {
    expect(startValues(null, today)).toEqual(expect.objectContaining({ enrollment_date: today, status: 'active', citizenship: 'Română' }));
    const edited = startValues({ first_name: 'Ana', enrollment_date: null, status: null }, today);
    expect([edited.enrollment_date, edited.status, edited.birth_country]).toEqual(['', '', 'Romania']);
  });

  it('writes empty values as null, the series only with an identity card and upper-cased', () => {
    const row = studentRow({ ...valid(), id_series: 'cj ', email: ' ', citizenship: '' }, 'school-1');
    expect(row).toEqual(expect.objectContaining({ school_id: 'school-1', id_series: 'CJ', email: null, citizenship: 'Română' }));
    expect(studentRow({ ...valid(), id_document_type: 'pasaport', id_series: 'CJ' }, 's').id_series).toBeNull();
  });

  it('keeps a validity date valid through its whole local day', () => {
    expect(hasExpired('2026-12-17', new Date('2026-12-17T21:00:00Z'))).toBe(false); // 23:00 in Bucharest
    expect(hasExpired('2026-12-17', new Date('2026-12-17T22:00:01Z'))).toBe(true); // the next local day
  });
});
