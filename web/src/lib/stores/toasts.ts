// Toast notifications: errors stay 8 seconds, everything else 4.
import { writable } from 'svelte/store';

export type ToastKind = 'error' | 'success' | 'info';

export interface Toast {
  id: number;
  kind: ToastKind;
  message: string;
}

export const toasts = writable<Toast[]>([]);

let lastId = 0;

export function dismissToast(id: number): void {
  toasts.update((list) => list.filter((toast) => toast.id !== id));
}

export function showToast(message: string, kind: ToastKind = 'info'): number {
  lastId += 1;
  const id = lastId;
  toasts.update((list) => [...list, { id, kind, message }]);
  setTimeout(() => dismissToast(id), kind === 'error' ? 8000 : 4000);
  return id;
}
