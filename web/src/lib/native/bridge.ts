// The one way into the desktop shell: present only when the page runs inside the native window.

export interface NativeEvent<T = unknown> {
  event: string;
  payload: T;
}

interface NativeIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: NativeEvent) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __SARVELIN_IPC__?: NativeIpc;
  }
}

export function isDesktop(): boolean {
  return typeof window !== 'undefined' && '__SARVELIN_IPC__' in window;
}

function ipc(): NativeIpc {
  if (!isDesktop() || !window.__SARVELIN_IPC__) {
    throw new Error('Native commands are only available in the desktop application');
  }
  return window.__SARVELIN_IPC__;
}

/** Runs a native command; rejects with the command's error text. */
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return ipc().invoke(cmd, args) as Promise<T>;
  } catch (cause) {
    return Promise.reject(cause);
  }
}

/** Subscribes to a native event; resolves to the function that unsubscribes. */
export function listen<T = unknown>(event: string, handler: (event: NativeEvent<T>) => void): Promise<() => void> {
  try {
    return ipc().listen(event, handler as (event: NativeEvent) => void);
  } catch (cause) {
    return Promise.reject(cause);
  }
}
