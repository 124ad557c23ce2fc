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

import { afterEach, vi } from 'vitest';
import { handleDeepLinkPayload, holdDeepLink, takeHeldDeepLink } from './handleDeepLink';

describe('handleDeepLinkPayload', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [['sarvelin://students/7', 'sarvelin://dashboard'], ['/dashboard/students/7']],
    [['sarvelin://students'], []],
    [[], []],
    [null, []],
    [['nu este un link'], []]
  ])('payload %j navigates to %j', (payload, paths) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const visited: string[] = [];
    handleDeepLinkPayload(payload, (path) => visited.push(path));
    expect(visited).toEqual(paths);
  });

  it('warns with the key of an unknown link, then opens the dashboard', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const visited: string[] = [];
    handleDeepLinkPayload(['sarvelin://settings'], (path) => visited.push(path));
    expect(warn).toHaveBeenCalledWith('Unknown deep link path:', 'settings');
    expect(visited).toEqual(['/dashboard']);
  });

  it('writes an unparsable link to the error log', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    handleDeepLinkPayload(['::::'], () => undefined);
    expect(logged.mock.calls[0][0]).toBe('Error parsing deep link:');
  });
});

describe('a held link', () => {
  it('waits for the page that handles it and is delivered once', () => {
    const values = new Map<string, string>();
    vi.stubGlobal('sessionStorage', {
      getItem: (key: string) => values.get(key) ?? null,
      setItem: (key: string, value: string) => void values.set(key, value),
      removeItem: (key: string) => void values.delete(key)
    });
    holdDeepLink('/dashboard/students/42');
    // The start page is replaced at once; the sign-in page and a dashboard still signing in wait.
    expect(takeHeldDeepLink('/', true)).toBeNull();
    expect(takeHeldDeepLink('/login', false)).toBeNull();
    expect(takeHeldDeepLink('/login', true)).toBeNull();
    expect(takeHeldDeepLink('/dashboard', false)).toBeNull();
    expect(takeHeldDeepLink('/dashboard', true)).toBe('/dashboard/students/42');
    expect(takeHeldDeepLink('/dashboard', true)).toBeNull();
    // A reset link needs no sign-in, only a page past the start.
    holdDeepLink('/reset-password?token_hash=abc');
    expect(takeHeldDeepLink('/', false)).toBeNull();
    expect(takeHeldDeepLink('/login', false)).toBe('/reset-password?token_hash=abc');
    vi.unstubAllGlobals();
  });
});
