import { describe, expect, it } from 'vitest';
import { parseCNP, validateCNP } from './cnp';

// Seen on 17 December 2026 in the afternoon, local time.
const today = new Date(2026, 11, 17, 15, 0);

describe('parseCNP', () => {
  it.each([
    ['1800101401237', '1980-01-01', 'M', 'București', true],
    ['2960229123454', '1996-02-29', 'F', 'Cluj', true],
    ['3800101401230', '1880-01-01', 'M', 'București', true],
    ['6121220400011', '2012-12-20', 'F', 'București', true],
    ['1800101471238', '1980-01-01', 'M', 'Necunoscut', true],
    ['1800101401238', '1980-01-01', 'M', 'București', false], // wrong control digit still parses
    ['7990101123451', '1999-01-01', 'M', 'Cluj', true], // 2099 would lie in the future
    ['7160503123456', '2016-05-03', 'M', 'Cluj', true],
    ['5920101123450', '2092-01-01', 'M', 'Cluj', true]
  ])('%s is born %s, sex %s, county %s, control %s', (cnp, birth, sex, county, isValid) => {
    const parsed = parseCNP(cnp, today);
    expect(parsed).not.toBeNull();
    expect(parsed!.birthDate.toISOString()).toBe(`${birth}T00:00:00.000Z`);
    expect([parsed!.sex, parsed!.county, parsed!.isValid]).toEqual([sex, county, isValid]);
  });

  it.each([
    ['0800101401237', 'sex digit 0'],
    ['1801301401237', 'month 13'],
    ['1800230401237', '30 February'],
    ['1970229123454', '29 February of a common year'],
    ['180010140123', 'twelve digits'],
    ['18001014012370', 'fourteen digits'],
    ['18001O1401237', 'a letter'],
    ['', 'empty']
  ])('%s gives null (%s)', (cnp) => {
    expect(parseCNP(cnp, today)).toBeNull();
  });
});

describe('validateCNP', () => {
  it.each([
    ['1800101401237', null],
    ['', 'CNP invalid (trebuie să conțină 13 cifre)'],
    ['18001014012', 'CNP invalid (trebuie să conțină 13 cifre)'],
    ['0800101401237', 'CNP invalid (prima cifră este incorectă)'],
    ['1800230401237', 'CNP invalid: dată invalidă din CNP'],
    ['5270101012349', 'CNP invalid: data nașterii din CNP este în viitor'],
    ['5161217012340', 'CNP invalid: vârsta minimă este 14 ani'],
    ['5161217012341', 'CNP invalid: vârsta minimă este 14 ani'], // age is checked before the control digit
    ['5121217012348', null], // fourteen today
    ['5121218012340', 'CNP invalid: vârsta minimă este 14 ani'], // fourteen tomorrow
    ['1250101012345', 'CNP invalid: vârsta maximă este 100 de ani'],
    ['1261218012342', null], // a hundred until tomorrow
    ['1800101401238', 'CNP invalid (cifra de control incorectă)']
  ])('validateCNP(%s) = %s', (cnp, message) => {
    expect(validateCNP(cnp, today)).toBe(message);
  });
});
