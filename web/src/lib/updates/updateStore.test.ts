import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get, writable } from 'svelte/store';
import {
  createUpdateStore,
  scheduleUpdateChecks,
  UPDATE_CHECK_INTERVAL_MS,
  updateTexts,
  type UpdateSession
} from './updateStore';

const signedIn: UpdateSession = { schoolId: 'school-1', accessToken: 'token-1' };

/** A stand-in for the desktop bridge: each command answers what the test lays down. */
function mockBridge(answers: Record<string, (args?: Record<string, unknown>) => unknown>) {
  return vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    const answer = answers[cmd];
    if (!answer) throw new Error(`unexpected command ${cmd}`);
    return answer(args);
  }) as unknown as (<T>(cmd: string, args?: Record<string, unknown>) => Promise<T>) & ReturnType<typeof vi.fn>;
}

function makeStore(invoke: ReturnType<typeof mockBridge>, { desktop = true, session = signedIn } = {}) {
  return createUpdateStore({
    isDesktop: () => desktop,
    invoke,
    session: () => session,
    backendUrl: 'https://backend.test',
    backendKey: 'public-key'
  });
}

const newer = { available: true, version: '2.5.0', current_version: '2.4.3' };
const same = { available: false, version: null, current_version: '2.4.3' };

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the notifier schedule', () => {
  it('checks once when the session arrives, then six hours after mounting and not before', async () => {
    vi.useFakeTimers();
    const invoke = mockBridge({ check_for_updates: () => same });
    const store = makeStore(invoke);
    const session = writable<UpdateSession>({ schoolId: null, accessToken: '' });
    const stop = scheduleUpdateChecks(store, (listener) => session.subscribe(listener));

    await vi.advanceTimersByTimeAsync(1000);
    expect(invoke).not.toHaveBeenCalled();

    session.set({ schoolId: 'school-1', accessToken: '' });
    session.set(signedIn);
    session.set({ schoolId: 'school-1', accessToken: 'token-2' });
    session.set(signedIn);
    await vi.advanceTimersByTimeAsync(0);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('check_for_updates', {
      schoolId: 'school-1',
      supabaseUrl: 'https://backend.test',
      supabaseKey: 'public-key',
      accessToken: 'token-1'
    });

    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 1000 - 1);
    expect(invoke).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(UPDATE_CHECK_INTERVAL_MS).toBe(21_600_000);

    stop();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS * 2);
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it('with a session already there at mount, the first check runs at once', async () => {
    vi.useFakeTimers();
    const invoke = mockBridge({ check_for_updates: () => same });
    const session = writable<UpdateSession>(signedIn);
    const stop = scheduleUpdateChecks(makeStore(invoke), (listener) => session.subscribe(listener));
    await vi.advanceTimersByTimeAsync(0);
    expect(invoke).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe('check answers', () => {
  it.each([
    { name: 'available, automatic', manual: false, answer: () => newer, want: { phase: 'available', version: '2.5.0', message: '' } },
    { name: 'available, manual', manual: true, answer: () => newer, want: { phase: 'available', version: '2.5.0', message: '' } },
    { name: 'up to date, automatic', manual: false, answer: () => same, want: { phase: 'up-to-date', version: '2.4.3', message: '' } },
    {
      name: 'up to date, manual',
      manual: true,
      answer: () => same,
      want: { phase: 'up-to-date', version: '2.4.3', message: 'Sunteți la zi (v2.4.3)' }
    },
    {
      name: 'failed, automatic',
      manual: false,
      answer: () => {
        throw new Error('Failed to fetch the release manifest: timeout');
      },
      want: { phase: 'error', version: '', message: '' }
    },
    {
      name: 'failed, manual',
      manual: true,
      answer: () => {
        throw 'Failed to check for updates: Failed to fetch the release manifest: timeout';
      },
      want: { phase: 'error', version: '', message: 'Verificarea a eșuat: Serverul de actualizări nu a putut fi contactat' }
    },
    {
      name: 'no signing key, manual',
      manual: true,
      answer: () => {
        throw 'Failed to initialize updater: no public key for update signatures is configured';
      },
      want: { phase: 'error', version: '', message: 'Verificarea a eșuat: Actualizările nu sunt configurate în această versiune a aplicației' }
    }
  ])('$name', async ({ manual, answer, want }) => {
    const store = makeStore(mockBridge({ check_for_updates: answer }));
    await store.checkNow(manual);
    expect(get(store)).toEqual({ ...want, manual });
  });

  it('outside the desktop shell only a manual check answers, without calling the bridge', async () => {
    const invoke = mockBridge({});
    const store = makeStore(invoke, { desktop: false });
    await store.checkNow();
    expect(get(store)).toEqual({ phase: 'idle', version: '', message: '', manual: false });
    await store.checkNow(true);
    expect(get(store)).toEqual({ phase: 'error', version: '', message: updateTexts.desktopOnly, manual: true });
    expect(invoke).not.toHaveBeenCalled();
  });

  it('without a school or a token only a manual check answers', async () => {
    for (const session of [
      { schoolId: null, accessToken: 'token' },
      { schoolId: 'school-1', accessToken: '' }
    ]) {
      const invoke = mockBridge({});
      const store = makeStore(invoke, { session });
      await store.checkNow();
      expect(get(store).phase).toBe('idle');
      await store.checkNow(true);
      expect(get(store)).toMatchObject({ phase: 'error', manual: true, message: 'Sesiune indisponibilă. Reconectați-vă și încercați din nou.' });
      expect(invoke).not.toHaveBeenCalled();
    }
  });

  it('is "checking" while the check runs, with the earlier version kept', async () => {
    let answer: (value: unknown) => void = () => undefined;
    const store = makeStore(mockBridge({ check_for_updates: () => new Promise((resolve) => (answer = resolve)) }));
    const running = store.checkNow(true);
    expect(get(store)).toEqual({ phase: 'checking', version: '', message: '', manual: true });
    answer(newer);
    await running;
    expect(get(store).phase).toBe('available');
  });
});

describe('installation', () => {
  it('a successful installation restarts the application once', async () => {
    const invoke = mockBridge({ check_for_updates: () => newer, install_update: () => null, 'plugin:process|restart': () => null });
    const store = makeStore(invoke);
    await store.checkNow();
    await store.install();
    const calls = invoke.mock.calls.map(([cmd]: unknown[]) => cmd);
    expect(calls).toEqual(['check_for_updates', 'install_update', 'plugin:process|restart']);
    expect(get(store).phase).toBe('downloading');
  });

  it('a failed installation keeps the offer with its error, and the retry installs again', async () => {
    let attempts = 0;
    const invoke = mockBridge({
      check_for_updates: () => newer,
      install_update: () => {
        attempts += 1;
        if (attempts === 1) throw new Error('Failed to verify the update signature');
        return null;
      },
      'plugin:process|restart': () => null
    });
    const store = makeStore(invoke);
    await store.checkNow();
    await store.install();
    expect(get(store)).toEqual({ phase: 'available', version: '2.5.0', manual: false, message: updateTexts.installFailed });
    // The panel's main button now reads "Reîncearcă" (the message is not empty) and installs again.
    await store.install();
    expect(attempts).toBe(2);
    expect(invoke.mock.calls.filter(([cmd]: unknown[]) => cmd === 'plugin:process|restart')).toHaveLength(1);
  });

  it('a failed restart after a successful installation offers the retry', async () => {
    const invoke = mockBridge({
      check_for_updates: () => newer,
      install_update: () => null,
      'plugin:process|restart': () => {
        throw new Error('restart refused');
      }
    });
    const store = makeStore(invoke);
    await store.checkNow();
    await store.install();
    expect(get(store)).toMatchObject({ phase: 'available', message: updateTexts.installFailed });
  });

  it('no check runs while an update downloads, and no second installation starts', async () => {
    let finishInstall: (value: unknown) => void = () => undefined;
    const invoke = mockBridge({
      check_for_updates: () => newer,
      install_update: () => new Promise((resolve) => (finishInstall = resolve)),
      'plugin:process|restart': () => null
    });
    const store = makeStore(invoke);
    await store.checkNow();
    const installing = store.install();
    await store.checkNow();
    await store.checkNow(true);
    await store.install();
    expect(get(store).phase).toBe('downloading');
    finishInstall(null);
    await installing;
    expect(invoke.mock.calls.map(([cmd]: unknown[]) => cmd)).toEqual(['check_for_updates', 'install_update', 'plugin:process|restart']);
  });

  it('"Mai târziu" puts the store back to its start', async () => {
    const store = makeStore(mockBridge({ check_for_updates: () => newer }));
    await store.checkNow();
    store.dismiss();
    expect(get(store)).toEqual({ phase: 'idle', version: '', message: '', manual: false });
  });
});
