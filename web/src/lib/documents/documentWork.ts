// A document being made (PDF and then its record) must not be cut short by closing the window
// or leaving the page: while any such work runs, the page asks to stay, and the desktop window
// (or the browser) asks the user whether to close anyway.

let running = 0;

function askToStay(event: BeforeUnloadEvent): void {
  event.preventDefault();
  // Older engines ask only when a text is set; the window asks its own fixed question.
  event.returnValue = 'Se generează un document.';
}

/** Runs one piece of document work; while it runs, closing the window asks first. */
export async function whileDocumentWork<T>(work: () => Promise<T>): Promise<T> {
  if (running === 0 && typeof window !== 'undefined') window.addEventListener('beforeunload', askToStay);
  running += 1;
  try {
    return await work();
  } finally {
    running -= 1;
    if (running === 0 && typeof window !== 'undefined') window.removeEventListener('beforeunload', askToStay);
  }
}
