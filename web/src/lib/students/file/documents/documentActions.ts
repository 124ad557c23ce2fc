// What the documents tab does with a document: generate one from a template (records assembled
// from the student, the enrolment, the school, the newest invoice, staff and vehicles), open a
// stored one (from its snapshot, its file, or made anew from current data), and delete one.
// Each step that fails says which step it was.
import { get } from 'svelte/store';
import {
  buildDocumentDataMap,
  createDocumentSnapshot,
  desktopPlatformTag,
  documentOutputFileName,
  documentTemplateFiles,
  downloadDocumentFile,
  ensureSchoolImagesCached,
  fillTemplate,
  generateDocumentPdf,
  getRegenerationInfo,
  cachedImagePathsOf,
  placeSchoolImages,
  htmlToPdfBlob,
  isDesktopShell,
  loadTemplate,
  openDocument,
  regenerateFromSnapshot,
  type DocumentBranding,
  type SchoolDocumentData
} from '$lib/documents';
import { nativeGeneratePdfFromHtml } from '$lib/documents/nativeDocuments';
import { whileDocumentWork } from '$lib/documents/documentWork';
import { savedButNotOpenedMessage, savedButNotOpenedPath, toUserMessage } from '$lib/helpers/errors';
import { error as logError, info as logInfo } from '$lib/helpers/logger';
import { authStore } from '$lib/session/authStore';
import { getCurrentAppUserId } from '$lib/session/appUser';
import { getSchool } from '$lib/services/schoolProfile';
import { readSchoolImages } from '$lib/services/schoolAssets';
import {
  readInstructor,
  readStudentInvoices,
  type CategoryRef,
  type StudentFileRow,
  type StudentInstallment,
  type StudentInvoice
} from '$lib/services/studentFile';
import {
  DocumentNotStoredError,
  softDeleteDocument,
  storeGeneratedDocument,
  updateDocumentSnapshot
} from '$lib/services/studentDocuments';
import type { EnrollmentView } from '$lib/services/enrollments';
import { buildStudentData, instructorRecord, invoiceRecord, professorRecord, registrationPair } from './documentRecords';
import type { DocumentTemplateRow, StoredDocument } from './documentsTabRules';

type Row = Record<string, unknown>;

/** What the student file knows when a document is made. */
export interface DocumentContext {
  schoolId: string;
  student: StudentFileRow;
  mainCategory: CategoryRef | null;
  currentGroup: { series?: object | null } | null;
}

/** The student's invoices as the tab last read them. */
export interface HeldInvoices {
  invoices: StudentInvoice[];
  installments: StudentInstallment[];
}

/** A failure with the Romanian name of the step where it happened. */
export class DocumentStepError extends Error {}

/** Backend and native failures are read through the mapper (their raw text goes to the log); a renderer failure keeps its own text. */
async function step<T>(what: string, work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (caught) {
    logError(`${what}:`, caught);
    throw new DocumentStepError(`${what}: ${toUserMessage(caught, caught instanceof Error ? caught.message : 'Eroare necunoscută')}`);
  }
}

function templateFileOf(typeName: string | undefined): string | undefined {
  return typeName && Object.hasOwn(documentTemplateFiles, typeName) ? documentTemplateFiles[typeName] : undefined;
}

/** The invoices the tab holds, else read now. */
async function readInvoices(context: DocumentContext, held: HeldInvoices | null): Promise<HeldInvoices> {
  if (held && held.invoices.length > 0) return held;
  return step('Facturile cursantului nu au putut fi citite', () => readStudentInvoices(context.schoolId, context.student.id));
}

async function staffRow(context: DocumentContext, own: Row | null | undefined, studentColumn: 'instructor_id' | 'professor_id'): Promise<Row | null> {
  if (own) return own;
  const id = context.student[studentColumn];
  if (typeof id !== 'string' || id === '') return null;
  return step('Instructorul cursantului nu a putut fi citit', () => readInstructor(context.schoolId, id));
}

const signedInAccountId = (): string | null => get(authStore).user?.id ?? null;

async function actorOrNull(): Promise<string | null> {
  try {
    return await getCurrentAppUserId();
  } catch (caught) {
    logError('Could not resolve the application user for the document:', caught);
    return null;
  }
}

/**
 * The school's current branding images for a document: on the desktop cached by the native
 * side (their paths go on the school record), in a browser read by the page. A missing image
 * leaves its empty place on either path.
 */
async function schoolWithBranding(schoolId: string): Promise<{ school: SchoolDocumentData; branding: DocumentBranding }> {
  const row = (await step('Datele școlii nu au putut fi citite', () => getSchool(schoolId))) as unknown as SchoolDocumentData & { id: string };
  if (isDesktopShell()) {
    const school = await ensureSchoolImagesCached(row);
    return { school, branding: { cachedPaths: cachedImagePathsOf(school) } };
  }
  return { school: row, branding: { images: await readSchoolImages(row) } };
}

export interface GenerationOutcome {
  /** The step after the PDF that failed, named in Romanian (the PDF itself was made); null when all went well. */
  recordError: string | null;
  /** Why the made PDF was not opened (or downloaded), in Romanian, with where it is; null when it was. */
  openError: string | null;
}

/**
 * Generates a document of the template for the enrolment (none: the general group), opens or
 * downloads it, and stores its row with the snapshot and its link to the enrolment. Throws a
 * DocumentStepError when no PDF was made; a failure after that comes back in the outcome.
 * Closing the window meanwhile asks first.
 */
export function generateDocument(
  context: DocumentContext,
  template: DocumentTemplateRow,
  enrollment: EnrollmentView | null,
  onInvoicesRead: (read: HeldInvoices) => void = () => undefined
): Promise<GenerationOutcome> {
  return whileDocumentWork(() => generateAndStore(context, template, enrollment, onInvoicesRead));
}

async function generateAndStore(
  context: DocumentContext,
  template: DocumentTemplateRow,
  enrollment: EnrollmentView | null,
  onInvoicesRead: (read: HeldInvoices) => void
): Promise<GenerationOutcome> {
  const typeName = template.template_type?.name;
  const templateFile = templateFileOf(typeName);
  if (!templateFile) {
    const missing = new Error('Template HTML file not available for this type');
    logError(`${missing.message}:`, typeName);
    throw new DocumentStepError(toUserMessage(missing));
  }
  const templatePath = `/templates/${templateFile}`;
  const { student, schoolId } = context;

  const studentData = buildStudentData({ student, enrollment, mainCategory: context.mainCategory, currentGroup: context.currentGroup });
  const { school, branding } = await schoolWithBranding(schoolId);
  const instructor = instructorRecord(await staffRow(context, enrollment?.instructor, 'instructor_id'));
  const professor = professorRecord(await staffRow(context, enrollment?.professor, 'professor_id'));
  const plates = registrationPair(enrollment);
  // Read afresh: the payments tab may have changed them since the tab last read them.
  const invoices = await readInvoices(context, null);
  onInvoicesRead(invoices);
  const invoice = invoiceRecord(invoices.invoices, invoices.installments, context.mainCategory?.base_price);
  const fileName = documentOutputFileName(student.last_name, student.first_name, typeName ?? '');

  const templateText = await step('Șablonul nu a putut fi încărcat', () => loadTemplate(templatePath));
  const records = { student: studentData, school, invoice, instructor, professor, registrationNumbers: plates, images: branding.images };
  const map = buildDocumentDataMap(records);
  const snapshot = await createDocumentSnapshot(
    templateText,
    map,
    { id: template.id, type_name: typeName ?? 'unknown' },
    { platform: isDesktopShell() ? desktopPlatformTag : 'web', user_id: signedInAccountId() }
  );

  const made = await step('PDF-ul nu a putut fi generat', () => generateDocumentPdf(templatePath, fileName, records));
  // The PDF exists from here on: a failed opening does not keep its record from being stored.
  let openError: string | null = null;
  try {
    if (made.blob) await downloadDocumentFile(made.filePath, made.blob);
    else await openDocument(made.filePath);
  } catch (caught) {
    logError('The generated document could not be opened:', caught);
    openError = made.blob
      ? `Documentul a fost generat, dar nu a putut fi descărcat: ${toUserMessage(caught, 'Eroare necunoscută')}`
      : savedButNotOpenedMessage(savedButNotOpenedPath(caught) ?? made.filePath);
  }

  const actor = await actorOrNull();
  let recordError: string | null = null;
  try {
    await storeGeneratedDocument(
      {
        school_id: schoolId,
        student_id: student.id,
        template_id: template.id,
        document_type_id: template.template_type_id,
        document_name: fileName,
        file_path: null,
        generated_at: new Date().toISOString(),
        metadata: snapshot,
        is_student_level: enrollment === null,
        generated_by: actor
      },
      enrollment ? [enrollment.id] : []
    );
  } catch (caught) {
    logError('Error storing the generated document:', caught instanceof DocumentNotStoredError ? caught.reason : caught);
    recordError = toUserMessage(caught);
  }
  return { recordError, openError };
}

const localFolders = ['C:', '/Users', '/home'];

export type OpenOutcome =
  | { kind: 'opened' }
  | { kind: 'copied'; fileName: string }
  | { kind: 'cloud' }
  /** In a browser: the PDF made in the page, for the tab opened at the click or for a download. */
  | { kind: 'made'; pdf: Blob; fileName: string };

/**
 * Opens a stored document: rebuilt from its snapshot when it has a valid one (the student's
 * current data is not read), else copied from its local file, else made anew from current data.
 * On the desktop the native side opens the PDF; in a browser the PDF is answered. Closing the
 * window meanwhile asks first.
 */
export function openStoredDocument(
  context: DocumentContext,
  document: StoredDocument,
  enrollment: EnrollmentView | null,
  held: HeldInvoices | null
): Promise<OpenOutcome> {
  return whileDocumentWork(() => openStored(context, document, enrollment, held));
}

async function openStored(
  context: DocumentContext,
  document: StoredDocument,
  enrollment: EnrollmentView | null,
  held: HeldInvoices | null
): Promise<OpenOutcome> {
  if (getRegenerationInfo(document).canRegenerate) {
    const { branding } = await schoolWithBranding(context.schoolId);
    const rebuilt = await regenerateFromSnapshot(document, branding);
    if (rebuilt.templateChanged) logInfo('The template changed since the document was generated:', document.id);
    if (isDesktopShell()) return { kind: 'opened' };
    return { kind: 'made', pdf: rebuilt.blob, fileName: document.document_name || 'document.pdf' };
  }
  if (document.file_path) {
    if (!localFolders.some((prefix) => document.file_path!.startsWith(prefix))) return { kind: 'cloud' };
    const copy = await downloadDocumentFile(document.file_path);
    return { kind: 'copied', fileName: (copy ?? document.file_path).split(/[\\/]/).pop() ?? '' };
  }
  return makeAnew(context, document, enrollment, held);
}

/** A stored document without snapshot or file, made again from current data; its row keeps the new snapshot. */
async function makeAnew(context: DocumentContext, document: StoredDocument, enrollment: EnrollmentView | null, held: HeldInvoices | null): Promise<OpenOutcome> {
  const typeName = document.document_type?.name ?? '';
  if (!typeName) throw new Error('Document type not available');
  const templateFile = templateFileOf(typeName);
  if (!templateFile) throw new Error(`No template file for type: ${typeName}`);
  const { student, schoolId } = context;
  const service = (enrollment?.category as CategoryRef | null | undefined) ?? context.mainCategory;

  const studentData = buildStudentData({ student, enrollment, mainCategory: context.mainCategory, currentGroup: context.currentGroup });
  const { school, branding } = await schoolWithBranding(schoolId);
  const instructor = instructorRecord(await staffRow(context, null, 'instructor_id'));
  const professor = professorRecord(await staffRow(context, null, 'professor_id'));
  const invoices = await readInvoices(context, held);
  const invoice = invoiceRecord(invoices.invoices, invoices.installments, service?.base_price);
  const generatedAt = document.generated_at ? new Date(document.generated_at) : new Date();
  const map = buildDocumentDataMap(
    { student: studentData, school, invoice, instructor, professor, registrationNumbers: registrationPair(enrollment) },
    generatedAt
  );

  const templateText = await loadTemplate(templateFile);
  const snapshot = await createDocumentSnapshot(
    templateText,
    map,
    { id: document.template_id ?? '', type_name: typeName },
    { platform: isDesktopShell() ? desktopPlatformTag : 'web', user_id: signedInAccountId() }
  );
  // The school's current images, as every opening of the document places them.
  const fileName = document.document_name || 'document.pdf';
  let outcome: OpenOutcome = { kind: 'opened' };
  // A PDF saved but not opened still gets its snapshot; the failure is told afterwards.
  let notOpened: unknown = null;
  if (isDesktopShell()) {
    try {
      await nativeGeneratePdfFromHtml(fillTemplate(templateText, map), templateFile, fileName, branding.cachedPaths ?? null);
    } catch (caught) {
      if (savedButNotOpenedPath(caught) === null) throw caught;
      notOpened = caught;
    }
  } else {
    const html = fillTemplate(placeSchoolImages(templateText, branding.images), map);
    outcome = { kind: 'made', pdf: await htmlToPdfBlob(html, { templatePath: templateFile, outputFilename: fileName }), fileName };
  }
  // Only logged: the document is made, and the next opening makes it anew again.
  await updateDocumentSnapshot(context.schoolId, document.id, snapshot).catch((error: unknown) =>
    logError('Error updating document snapshot:', error)
  );
  if (notOpened !== null) throw notOpened;
  return outcome;
}

/** Deletes a stored document (the backend marks it deleted); throws with the backend's reason. */
export async function deleteStoredDocument(document: StoredDocument): Promise<void> {
  await softDeleteDocument(document.id);
}
