// Making a stored document again from its snapshot: the current template filled with the
// values the document was first made with.
import { documentTemplateFiles } from './documentKinds';
import { htmlToPdfBlob } from './htmlToPdf';
import { isDesktopShell, nativeGeneratePdfFromHtml } from './nativeDocuments';
import { fillTemplate } from './placeholders';
import { placeSchoolImages, withoutImageKeys } from './schoolImages';
import type { DocumentBranding } from './records';
import { isValidSnapshot, templateContentHash, type DocumentSnapshot } from './snapshot';
import { loadTemplate } from './templates';

/** A stored document as the documents tab reads it: the row with its kind embedded. */
export interface StoredDocumentForRegeneration {
  document_name?: string | null;
  metadata?: unknown;
  document_type?: { name?: string | null } | null;
}

export interface RegeneratedDocument {
  /** The PDF in a browser; an empty blob on the desktop, where the native side saved and opened it. */
  blob: Blob;
  templateChanged: boolean;
  snapshot: DocumentSnapshot;
  /** On the desktop: where the PDF was saved (in Downloads). */
  filePath?: string;
}

/**
 * The school's current images go where the snapshot holds its image places empty: a document
 * opened again looks as it did when it was made.
 */
export async function regenerateFromSnapshot(
  document: StoredDocumentForRegeneration,
  branding: DocumentBranding = {}
): Promise<RegeneratedDocument> {
  const snapshot = document.metadata;
  if (!isValidSnapshot(snapshot)) throw new Error('Document does not have a valid snapshot for regeneration');
  const kind = snapshot.template.type_name || document.document_type?.name || '';
  const templateFile = Object.hasOwn(documentTemplateFiles, kind) ? documentTemplateFiles[kind] : undefined;
  if (!templateFile) throw new Error(`Unknown template type: ${kind}`);

  const template = await loadTemplate(templateFile);
  const templateChanged = (await templateContentHash(template)) !== snapshot.template.content_hash;
  const values = withoutImageKeys(snapshot.dataMap);
  const fileName = document.document_name || 'document.pdf';

  if (isDesktopShell()) {
    // The native side fills the image places from its cache.
    const html = fillTemplate(template, values);
    const filePath = await nativeGeneratePdfFromHtml(html, templateFile, fileName, branding.cachedPaths ?? null);
    return { blob: new Blob([], { type: 'application/pdf' }), templateChanged, snapshot, filePath };
  }
  const html = fillTemplate(placeSchoolImages(template, branding.images), values);
  const blob = await htmlToPdfBlob(html, { templatePath: templateFile, outputFilename: fileName });
  return { blob, templateChanged, snapshot };
}
