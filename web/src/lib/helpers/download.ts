// Saving a file from the page in a browser: a hidden link to an object address, clicked once.

/** Offers the blob as a download under the given file name. */
export function saveBlob(blob: Blob, fileName: string): void {
  const address = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has started from the click; the address is let go a moment later.
    setTimeout(() => URL.revokeObjectURL(address), 1000);
  }
}
