// A page that holds only the web document service, for the rendering check and the benchmark:
// the service is driven from Chromium through window.sarvelinDocuments.
import * as documents from '$lib/documents';
import { receiptValues } from '$lib/payments/receiptValues';

declare global {
  interface Window {
    sarvelinDocuments: typeof documents & { pdfBase64: (blob: Blob) => Promise<string>; receiptValues: typeof receiptValues };
  }
}

async function pdfBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// The receipt is filled the way the payments page fills it.
window.sarvelinDocuments = { ...documents, pdfBase64, receiptValues };
document.body.dataset.ready = 'true';
if (documents.isDesktopShell()) void import('./desktopScenario').then((scenario) => scenario.runDesktopScenario());
