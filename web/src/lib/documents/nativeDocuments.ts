// The native document commands of the desktop window, with the argument names they accept.
import { invoke, isDesktop } from '$lib/native/bridge';
import { log, warn } from '$lib/helpers/logger';
import type {
  CachedImagePaths,
  DocumentInvoiceData,
  InstructorDocumentData,
  ProfessorDocumentData,
  SchoolDocumentData,
  StudentDocumentData
} from './records';

/** True inside the desktop window shell (its command bridge is on the window), false otherwise. */
export function isDesktopShell(): boolean {
  return isDesktop();
}

/** What `generate_document_pdf` reads: everything needed to fill one built-in template. */
export interface GenerateDocumentRequest {
  templatePath: string;
  outputPath: string;
  student: StudentDocumentData;
  school: SchoolDocumentData;
  invoice: DocumentInvoiceData | null;
  instructor: InstructorDocumentData | null;
  professor: ProfessorDocumentData | null;
  vehicle: { registration_number: string } | null;
  trailer: { registration_number: string } | null;
  fieldMappings: Record<string, string>;
}

export function nativeGenerateDocumentPdf(request: GenerateDocumentRequest): Promise<string> {
  return invoke<string>('generate_document_pdf', { request });
}

/**
 * Converts filled HTML into a PDF in Downloads, which the native side also opens. The school's
 * cached images, when given, go into the image placeholders left in the HTML; without them
 * those places print empty.
 */
export function nativeGeneratePdfFromHtml(
  htmlContent: string,
  templateFilename: string,
  outputFilename: string,
  schoolImages: CachedImagePaths | null = null
): Promise<string> {
  return invoke<string>('generate_pdf_from_html', { htmlContent, templateFilename, outputFilename, schoolImages });
}

export function nativeOpenDocument(filePath: string): Promise<void> {
  return invoke<void>('open_document', { filePath });
}

export function nativeSaveAndOpenPdf(pdfBase64: string, filename: string): Promise<unknown> {
  return invoke('save_and_open_pdf', { pdfBase64, filename });
}

export function nativeDownloadDocument(filePath: string): Promise<string> {
  return invoke<string>('download_document', { filePath });
}

const emptyToNull = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

const cachedFields: ReadonlyArray<[keyof CachedImagePaths, string]> = [
  ['logo_path', 'logo_cached_path'],
  ['director_signature_path', 'director_signature_cached_path'],
  ['manager_signature_path', 'manager_signature_cached_path'],
  ['secretary_signature_path', 'secretary_signature_cached_path'],
  ['stamp_path', 'stamp_cached_path']
];

/** The cache's paths recorded on a school record by `ensureSchoolImagesCached`. */
export function cachedImagePathsOf(school: SchoolDocumentData): CachedImagePaths {
  const record = school as unknown as Record<string, unknown>;
  return Object.fromEntries(
    cachedFields.map(([answerKey, field]) => [answerKey, typeof record[field] === 'string' ? record[field] : null])
  ) as unknown as CachedImagePaths;
}

/**
 * On the desktop, caches the school's five images and adds their local paths to a copy of the
 * record; a failed cache only warns, and the document is then made without images. In a
 * browser the record comes back unchanged.
 */
export async function ensureSchoolImagesCached<T extends SchoolDocumentData>(school: T): Promise<T> {
  if (!isDesktopShell()) return school;
  const urls = {
    logoUrl: emptyToNull(school.logo_url),
    directorSignatureUrl: emptyToNull(school.director_signature_url),
    managerSignatureUrl: emptyToNull(school.manager_signature_url),
    secretarySignatureUrl: emptyToNull(school.secretary_signature_url),
    stampUrl: emptyToNull(school.school_stamp_url)
  };
  log('[ensureSchoolImagesCached] Input URLs:', urls);
  try {
    const paths = await invoke<CachedImagePaths>('cache_school_images', { schoolId: school.id, ...urls });
    log('[ensureSchoolImagesCached] Cached paths:', paths);
    const copy: Record<string, unknown> = { ...school };
    for (const [answerKey, field] of cachedFields) {
      const path = paths?.[answerKey];
      if (typeof path === 'string') copy[field] = path;
    }
    return copy as T;
  } catch (cause) {
    warn('Failed to cache school images, generating without images:', cause);
    return school;
  }
}
