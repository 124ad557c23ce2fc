import { afterEach, describe, expect, it, vi } from 'vitest';
import { whileDocumentWork } from './documentWork';

// Whether closing the page now would be asked about, as the window shell and browsers ask it.
function closingAsks(): boolean {
  const event = new Event('beforeunload', { cancelable: true });
  Object.defineProperty(event, 'returnValue', { value: '', writable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('whileDocumentWork', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('asks before closing while any work runs, also one that fails, and not after', async () => {
    vi.stubGlobal('window', new EventTarget());
    let finishFirst!: () => void;
    let failSecond!: (cause: Error) => void;
    const first = whileDocumentWork(() => new Promise<void>((resolve) => (finishFirst = resolve)));
    const second = whileDocumentWork(() => new Promise<void>((_resolve, reject) => (failSecond = reject)));
    expect(closingAsks()).toBe(true);
    failSecond(new Error('conversion failed'));
    await expect(second).rejects.toThrow('conversion failed');
    expect(closingAsks()).toBe(true);
    finishFirst();
    await first;
    expect(closingAsks()).toBe(false);
  });

  it('tells the desktop window when its first work starts and its last ends, and a failed telling fails no work', async () => {
    const told: unknown[] = [];
    const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => {
      told.push([cmd, args]);
      if (told.length === 1) throw 'Command plugin:event|emit failed';
      return null;
    });
    vi.stubGlobal('window', Object.assign(new EventTarget(), { __SARVELIN_IPC__: { invoke, listen: vi.fn() } }));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let finishFirst!: () => void;
    const first = whileDocumentWork(() => new Promise<void>((resolve) => (finishFirst = resolve)));
    const second = whileDocumentWork(async () => 'made');
    await expect(second).resolves.toBe('made');
    finishFirst();
    await first;
    const emit = (busy: boolean) => ['plugin:event|emit', { event: 'document-work', payload: busy }];
    expect(told).toEqual([emit(true), emit(false)]);
  });
});
