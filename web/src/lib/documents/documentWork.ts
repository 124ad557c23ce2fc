// A document being made (PDF and then its record) must not be cut short by closing the window
// or leaving the page. While any such work runs, the desktop window is told (it then asks before
// closing, deciding on its own without asking the page), and a browser asks through the page's
// "leave?" question.

import { invoke, isDesktop } from '$lib/native/bridge';
import { error as logError } from '$lib/helpers/logger';

let running = 0;

function askToStay(event: BeforeUnloadEvent): void {
  event.preventDefault();
  // Older engines ask only when a text is set; the window asks its own fixed question.
  event.returnValue = 'Se generează un document.';
}

// The window's native side counts its own document commands; this covers the page's steps around
// them. Told without waiting: closing never depends on the answer.
function tellWindow(busy: boolean): void {
  if (!isDesktop()) return;
  invoke('plugin:event|emit', { event: 'document-work', payload: busy }).catch((cause) =>
    logError('Document work could not be told to the window:', cause)
  );
}

/** Runs one piece of document work; while it runs, closing the window asks first. */
export async function whileDocumentWork<T>(work: () => Promise<T>): Promise<T> {
  if (running === 0) {
    if (typeof window !== 'undefined') window.addEventListener('beforeunload', askToStay);
    tellWindow(true);
  }
  running += 1;
  try {
    return await work();
  } finally {
    running -= 1;
    if (running === 0) {
      if (typeof window !== 'undefined') window.removeEventListener('beforeunload', askToStay);
      tellWindow(false);
    }
  }
}
