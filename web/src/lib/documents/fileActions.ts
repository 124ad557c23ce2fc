// Opening, saving and downloading a generated document, on the desktop through the native
// commands, in a browser through object addresses and links.
import { warn } from '$lib/helpers/logger';
import { isDesktopShell, nativeDownloadDocument, nativeOpenDocument, nativeSaveAndOpenPdf } from './nativeDocuments';

const isWebAddress = (path: string): boolean => path.startsWith('blob:') || path.startsWith('http');

/** Opens a document: natively on the desktop; in a browser only a "blob:" or "http" address. */
export async function openDocument(filePath: string): Promise<void> {
  if (isDesktopShell()) {
    await nativeOpenDocument(filePath);
    return;
  }
  if (isWebAddress(filePath)) {
    window.open(filePath, '_blank');
  } else if (filePath.startsWith('browser://')) {
    warn('Cannot open browser-generated PDF without blob reference');
  }
}

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('Could not read the PDF'));
    reader.readAsDataURL(blob);
  });
}

/** Saves a PDF and opens it: natively on the desktop, in a new tab in a browser. */
export async function saveAndOpenPdf(blob: Blob, filename: string): Promise<void> {
  if (isDesktopShell()) {
    const dataUrl = await readAsDataUrl(blob);
    let base64 = dataUrl.slice(dataUrl.indexOf(',') + 1);
    const prefix = 'data:application/pdf;base64,';
    if (base64.startsWith(prefix)) base64 = base64.slice(prefix.length);
    await nativeSaveAndOpenPdf(base64, filename);
    return;
  }
  window.open(URL.createObjectURL(blob), '_blank');
}

function saveBlob(blob: Blob, fileName: string): void {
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
    // The download has started from the click; the address can go once the event loop moves on.
    setTimeout(() => URL.revokeObjectURL(address), 0);
  }
}

/**
 * Downloads a document. On the desktop the file is copied into Downloads and the copy's path
 * is answered. In a browser a given blob is saved under the path's last part; without one, a
 * "blob:" or "http" address is fetched and saved.
 */
export async function downloadDocumentFile(filePath: string, blob?: Blob | null): Promise<string | undefined> {
  if (isDesktopShell()) return nativeDownloadDocument(filePath);
  const fileName = filePath.split('/').pop() || 'document.pdf';
  if (blob) {
    saveBlob(blob, fileName);
    return undefined;
  }
  if (isWebAddress(filePath)) {
    const response = await fetch(filePath);
    if (!response.ok) throw new Error(`Failed to download document: ${response.status} ${response.statusText}`);
    saveBlob(await response.blob(), fileName);
  }
  return undefined;
}
