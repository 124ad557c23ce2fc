import { afterEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { activeDialog, confirm, confirmWithReason, settleActiveDialog } from './confirm';
import { dismissToast, showToast, toasts } from './toasts';

describe('confirmation dialog', () => {
  afterEach(() => settleActiveDialog(false));

  it('applies the defaults and resolves true once confirmed', async () => {
    const answer = confirm('Ștergeți?');
    const dialog = get(activeDialog)!;
    expect(dialog).toMatchObject({
      message: 'Ștergeți?', title: 'Confirmare', confirmLabel: 'Confirmă', cancelLabel: 'Renunță',
      danger: false, reasonLabel: 'Motiv', requireReason: false
    });
    dialog.settle(true);
    dialog.settle(false); // later settles do nothing
    expect(await answer).toBe(true);
    expect(get(activeDialog)).toBeNull();
  });

  it('cancels the open dialog when a second one opens', async () => {
    const first = confirm({ message: 'Primul' });
    const second = confirm({ message: 'Al doilea', danger: true });
    expect(await first).toBe(false);
    expect(get(activeDialog)?.message).toBe('Al doilea');
    get(activeDialog)!.settle(true);
    expect(await second).toBe(true);
  });

  it.each([
    [true, '  motivul plății  ', 'motivul plății'],
    [true, '   ', null],
    [false, 'motiv', null]
  ])('confirmWithReason settled %s with %j gives %j', async (confirmed, reason, result) => {
    const answer = confirmWithReason({ message: 'Anulați plata?' });
    expect(get(activeDialog)?.requireReason).toBe(true);
    settleActiveDialog(confirmed, reason);
    expect(await answer).toBe(result);
  });
});

describe('toasts', () => {
  afterEach(() => vi.useRealTimers());

  it('removes errors after 8 s and the rest after 4 s, with growing ids', () => {
    vi.useFakeTimers();
    const errorId = showToast('Eroare', 'error');
    vi.advanceTimersByTime(1000);
    const infoId = showToast('Salvat');
    expect(infoId).toBeGreaterThan(errorId);
    expect(get(toasts).map((t) => t.kind)).toEqual(['error', 'info']);
    vi.advanceTimersByTime(4000);
    expect(get(toasts).map((t) => t.id)).toEqual([errorId]);
    vi.advanceTimersByTime(3000);
    expect(get(toasts)).toEqual([]);
    dismissToast(errorId); // already gone: nothing happens
  });
});
