// The one confirmation dialog: at most one is open, and every caller's promise settles once.
import { get, writable } from 'svelte/store';

export interface ConfirmOptions {
  message: string;
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  reasonLabel?: string;
}

export interface ActiveDialog {
  message: string;
  title: string;
  confirmLabel: string;
  cancelLabel: string;
  danger: boolean;
  reasonLabel: string;
  requireReason: boolean;
  settle: (confirmed: boolean, reason?: string) => void;
}

export const activeDialog = writable<ActiveDialog | null>(null);

function open(options: ConfirmOptions | string, requireReason: boolean): Promise<{ confirmed: boolean; reason: string }> {
  const given = typeof options === 'string' ? { message: options } : options;
  settleActiveDialog(false, '');
  return new Promise((resolve) => {
    let settled = false;
    const dialog: ActiveDialog = {
      message: given.message,
      title: given.title ?? 'Confirmare',
      confirmLabel: given.confirmLabel ?? 'Confirmă',
      cancelLabel: given.cancelLabel ?? 'Renunță',
      danger: given.danger ?? false,
      reasonLabel: given.reasonLabel ?? 'Motiv',
      requireReason,
      settle: (confirmed, reason = '') => {
        if (settled) return;
        settled = true;
        if (get(activeDialog) === dialog) activeDialog.set(null);
        resolve({ confirmed, reason });
      }
    };
    activeDialog.set(dialog);
  });
}

export async function confirm(options: ConfirmOptions | string): Promise<boolean> {
  const { confirmed } = await open(options, false);
  return confirmed;
}

/** Resolves to the trimmed reason when confirmed with a non-blank one, else null. */
export async function confirmWithReason(options: ConfirmOptions | string): Promise<string | null> {
  const { confirmed, reason } = await open(options, true);
  const trimmed = reason.trim();
  return confirmed && trimmed !== '' ? trimmed : null;
}

export function settleActiveDialog(confirmed: boolean, reason = ''): void {
  get(activeDialog)?.settle(confirmed, reason);
}
