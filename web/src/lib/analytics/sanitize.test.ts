import { describe, expect, it } from 'vitest';
import { sanitizeEventProps } from './sanitize';

describe('the personal-data filter', () => {
  it.each([
    // [key, value, kept]
    ['screen_name', '/dashboard/students', true],
    ['SCREEN_NAME', '/dashboard', true],
    ['event_name', 'export', true],
    ['table_name', 'students', true],
    ['file_name', 'contract.pdf', true],
    ['screen_name', '/dashboard?e=ana@example.ro', false],
    ['file_name', '0712345678', false],
    ['email', 'x', false],
    ['Contact_EMAIL', 'x', false],
    ['user_name', 'Ana', false],
    ['First_Name', 'Ana', false],
    ['phone_number', '1', false],
    ['CNP', '1', false],
    ['billing_address', 'x', false],
    ['password', 'x', false],
    ['refresh_token', 'x', false],
    ['auth_method', 'password', false],
    ['AuthorId', 'x', false],
    ['count', 3, true],
    ['duration', '0712345678', false],
    ['duration', '071234567', true],
    ['duration', '12345678901234', true],
    ['id', '1850101123456', false],
    ['note', 'scrie la a@b', false],
    ['note', '07 1234 5678', true],
    ['flag', null, true]
  ])('%s = %j kept: %s', (key, value, kept) => {
    const result = sanitizeEventProps({ [key]: value });
    expect(key in result).toBe(kept);
    if (kept) expect(result[key]).toBe(value);
  });

  it('keeps the rest unchanged and gives an empty set for nothing', () => {
    expect(sanitizeEventProps({ app_version: '2.4.3', platform: 'linux', email: 'a@b.ro' })).toEqual({ app_version: '2.4.3', platform: 'linux' });
    expect(sanitizeEventProps()).toEqual({});
    expect(sanitizeEventProps(null)).toEqual({});
  });
});
