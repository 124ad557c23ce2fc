import { describe, expect, it } from 'vitest';
import { deepLinkTarget } from './deepLinkTarget';

describe('deepLinkTarget', () => {
  it.each([
    ['sarvelin://students/42', { kind: 'navigate', path: '/dashboard/students/42' }],
    ['sarvelin:students/42', { kind: 'navigate', path: '/dashboard/students/42' }],
    ['sarvelin://students', { kind: 'ignore' }],
    ['sarvelin://students/', { kind: 'ignore' }],
    ['sarvelin://dashboard/anything', { kind: 'navigate', path: '/dashboard' }],
    ['sarvelin://settings', { kind: 'unknown', key: 'settings', path: '/dashboard' }],
    ['sarvelin:///students/42', { kind: 'unknown', key: '', path: '/dashboard' }],
    ['sarvelin://confirm-email?token=a+b/c&type=signup', { kind: 'navigate', path: '/auth/confirm?token_hash=a%20b%2Fc&type=signup' }],
    ['sarvelin://confirm-email?token_hash=xyz', { kind: 'navigate', path: '/auth/confirm?token_hash=xyz&type=email' }],
    ['sarvelin://confirm-email', { kind: 'ignore' }],
    ['sarvelin://reset-password?token_hash=t%26k', { kind: 'navigate', path: '/reset-password?token_hash=t%26k' }],
    ['sarvelin://reset-password?token=abc&token_hash=zzz', { kind: 'navigate', path: '/reset-password?token_hash=abc' }],
    [
      'sarvelin://reset-password#access_token=a.b.c&refresh_token=r1&type=recovery',
      { kind: 'navigate', path: '/reset-password#access_token=a.b.c&refresh_token=r1&type=recovery' }
    ],
    ['sarvelin://reset-password', { kind: 'ignore' }]
  ])('%s', (link, action) => {
    expect(deepLinkTarget(link)).toEqual(action);
  });

  it('throws on a text that is no URL', () => {
    expect(() => deepLinkTarget('not a url')).toThrow();
  });
});
