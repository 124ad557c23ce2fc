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

import { localDigitsFromTyped, localDigitsFromValue, phoneValueFromDigits } from './phoneField';

describe('phone field', () => {
  it.each([
    ['0712 345 678', '712345678'],
    ['+40 712 345 678', '712345678'],
    ['0040 712 345 678', '040712345'],
    ['7123456789999', '712345678'],
    ['abc', '']
  ])('typing %s keeps %s', (typed, digits) => {
    expect(localDigitsFromTyped(typed)).toBe(digits);
    expect(phoneValueFromDigits(digits)).toBe(digits ? `+40${digits}` : '');
  });

  it.each([
    ['+40712345678', '712345678'],
    ['40 712-345-678', '712345678'],
    ['0712345678', '712345678'],
    ['', '']
  ])('a stored %s shows %s', (value, digits) => {
    expect(localDigitsFromValue(value)).toBe(digits);
  });
});

import { isWithinRange, monthGrid, parseDisplayDate } from './datePicker';

describe('date field', () => {
  it.each([
    ['17.12.2026', '2026-12-17'],
    ['29.02.2024', '2024-02-29'],
    ['31.02.2024', null],
    ['29.02.2023', null],
    ['1.2.2024', null],
    ['01.13.2024', null],
    ['', null]
  ])('reads %s as %s', (text, iso) => {
    expect(parseDisplayDate(text)).toBe(iso);
  });

  it('checks the range on the first ten characters of the bounds', () => {
    expect(isWithinRange('2031-01-01', null, '2030-12-31')).toBe(false);
    expect(isWithinRange('2030-12-31', '2030-12-31T10:00:00', '2030-12-31T00:00:00')).toBe(true);
    expect(isWithinRange('1999-12-31', '2000-01-01')).toBe(false);
  });

  it('lays a month out in weeks that start on Monday', () => {
    const cells = monthGrid(2026, 12); // 1 December 2026 is a Tuesday
    expect(cells).toHaveLength(42);
    expect(cells[0]).toEqual({ iso: '2026-11-30', day: 30, inMonth: false });
    expect(cells[1]).toEqual({ iso: '2026-12-01', day: 1, inMonth: true });
  });
});
