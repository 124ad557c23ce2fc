import { describe, expect, it } from 'vitest';
import {
  isRomanianPlateFormat,
  isValidCUI,
  isValidEmail,
  isValidPhone,
  isValidRegistrationNumber,
  normalizeCUI,
  normalizePhone,
  normalizePlate,
  passwordsMatch,
  validatePassword
} from './validators';
import { romanianCounties } from './counties';
import { formatDate, formatDateRo, isoDateYearsAgo, isoDateYearsFromNow, toISODate } from './dates';

describe('phones', () => {
  it.each([
    ['+40712345678', true],
    ['0712 345 678', true],
    ['0712-345-678', true],
    ['40712345678', true],
    ['0212345678', true],
    ['031234567', true],
    ['0812345678', false],
    ['(0712) 345 678', false],
    ['', false]
  ])('isValidPhone(%s) = %s', (phone, valid) => {
    expect(isValidPhone(phone)).toBe(valid);
  });

  it.each([
    ['0712 345 678', '+40712345678'],
    ['+40 712-345-678', '+40712345678'],
    ['40712345678', '+40712345678'],
    ['(0712) 345 678', '(0712) 345 678'],
    ['', '']
  ])('normalizePhone(%s) = %s', (phone, normal) => {
    expect(normalizePhone(phone)).toBe(normal);
  });
});

describe('fiscal codes, e-mail and passwords', () => {
  it.each([
    ['RO 123', false],
    ['  ro123  ', true],
    ['12345678', true],
    ['RO12345678901', false],
    ['1', false],
    ['', false]
  ])('isValidCUI(%s) = %s', (cui, valid) => {
    expect(isValidCUI(cui)).toBe(valid);
  });

  it('normalizeCUI adds RO once', () => {
    expect(['12345678', ' ro123 ', 'RO999', ''].map(normalizeCUI)).toEqual(['RO12345678', 'RO123', 'RO999', '']);
  });

  it('isValidEmail', () => {
    expect(['a@b.ro', 'ion.popescu@scoala.com'].every(isValidEmail)).toBe(true);
    expect(['', 'a@b', 'a b@c.ro', '@b.ro'].some(isValidEmail)).toBe(false);
  });

  it.each([
    ['', ['Parola este obligatorie']],
    [
      'abc',
      [
        'Parola trebuie să conțină minimum 8 caractere',
        'Parola trebuie să conțină cel puțin o literă mare',
        'Parola trebuie să conțină cel puțin o cifră'
      ]
    ],
    ['ABCDEFGH1', ['Parola trebuie să conțină cel puțin o literă mică']],
    ['Parola123', []]
  ])('validatePassword(%s)', (password, errors) => {
    expect(validatePassword(password)).toEqual({ valid: errors.length === 0, errors });
  });

  it('passwordsMatch needs a non-empty password', () => {
    expect(passwordsMatch('Parola123', 'Parola123')).toBe(true);
    expect(passwordsMatch('', '')).toBe(false);
    expect(passwordsMatch('Parola123', 'parola123')).toBe(false);
  });
});

describe('plates', () => {
  it.each([
    ['  b 123 abc ', 'B-123-ABC', true],
    ['B123ABC', 'B-123-ABC', true],
    ['cj--12 - xyz', 'CJ-12-XYZ', true],
    ['CD-123-456', 'CD-123-456', false],
    ['-b-12-abc-', 'B-12-ABC', true]
  ])('normalizePlate(%s) = %s', (plate, normal, romanian) => {
    expect(normalizePlate(plate)).toBe(normal);
    expect(isRomanianPlateFormat(normalizePlate(plate))).toBe(romanian);
  });

  it.each([
    ['B-123-ABC', true],
    ['ΑΒΓ-123', true],
    ['AB--12', false],
    ['ab-12', false],
    ['A', false],
    ['ABCDEFGHIJ123456', false]
  ])('isValidRegistrationNumber(%s) = %s', (value, valid) => {
    expect(isValidRegistrationNumber(value)).toBe(valid);
  });
});

describe('dates and counties', () => {
  it('formats display dates and reads ISO dates as calendar days', () => {
    expect(formatDate('2026-03-05')).toBe('05.03.2026');
    expect(formatDate(new Date(2026, 9, 25, 3, 30))).toBe('25.10.2026');
    expect(formatDate('2026-10-24T23:30:00Z')).toBe('25.10.2026');
    expect([formatDateRo(null), formatDateRo(''), formatDateRo('nu e dată')]).toEqual(['', '', '']);
    expect(toISODate(new Date(987, 0, 2))).toBe('0987-01-02');
  });

  it('moves 29 February to 1 March in a common year', () => {
    const leapDay = new Date(2024, 1, 29, 12);
    expect(isoDateYearsFromNow(1, leapDay)).toBe('2025-03-01');
    expect(isoDateYearsAgo(4, leapDay)).toBe('2020-02-29');
    expect(isoDateYearsFromNow(5, new Date(2026, 11, 17))).toBe('2031-12-17');
  });

  it('lists the 42 counties in display order', () => {
    expect(romanianCounties).toHaveLength(42);
    expect(romanianCounties.slice(0, 3)).toEqual(['Alba', 'Arad', 'Argeș']);
    expect(romanianCounties.at(-1)).toBe('Vrancea');
  });
});
