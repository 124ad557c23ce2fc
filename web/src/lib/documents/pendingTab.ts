// A new browser tab opened at the user's click, before the document is ready: a tab opened
// later, after seconds of work, is refused by popup blockers. It says what is happening until
// the PDF is shown in it.

export interface PendingTab {
  /** Shows the finished PDF in the tab. */
  show(pdf: Blob): void;
  /** Closes the tab (the document could not be made). */
  close(): void;
}

/** Opens the tab; null when the browser refused it. Call it directly from the click. */
export function openPendingTab(title: string): PendingTab | null {
  const tab = window.open('', '_blank');
  if (!tab) return null;
  try {
    tab.document.title = title;
    const note = tab.document.createElement('p');
    note.textContent = 'Se pregătește documentul...';
    note.style.font = '16px sans-serif';
    note.style.margin = '2rem';
    tab.document.body.appendChild(note);
  } catch {
    // A tab the page cannot write to still takes the PDF's address.
  }
  return {
    show(pdf) {
      tab.location.replace(URL.createObjectURL(pdf));
    },
    close() {
      tab.close();
    }
  };
}
