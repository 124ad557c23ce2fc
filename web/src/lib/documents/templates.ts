// The document templates served with the interface under /templates/, kept for the page's life.
import { base } from '$app/paths';

const cache = new Map<string, string>();

/** The file name of a template path: the part after the last "/". */
export function templateFileName(pathOrName: string): string {
  return pathOrName.slice(pathOrName.lastIndexOf('/') + 1);
}

const fileNamePattern = /^[A-Za-z0-9_-][A-Za-z0-9._-]*\.html$/;

async function fetchTemplate(fileName: string): Promise<string> {
  if (!fileNamePattern.test(fileName)) throw new Error('Invalid template file name');
  const response = await fetch(`${base}/templates/${fileName}`);
  if (!response.ok) throw new Error(`Failed to load template: ${response.status} ${response.statusText}`);
  return response.text();
}

/** A template's text; only successful loads are kept, so a failed one is fetched again next time. */
export async function loadTemplate(pathOrName: string): Promise<string> {
  const fileName = templateFileName(pathOrName);
  const cached = cache.get(fileName);
  if (cached !== undefined) return cached;
  try {
    const text = await fetchTemplate(fileName);
    cache.set(fileName, text);
    return text;
  } catch (cause) {
    throw new Error(`Failed to load template '${fileName}': ${cause instanceof Error ? cause.message : String(cause)}`);
  }
}

/** Forgets every loaded template (tests only: the page keeps them until it is reloaded). */
export function clearTemplateCache(): void {
  cache.clear();
}
