// Making one document: natively on the desktop, filled and rendered in the page in a browser.
import { buildDocumentDataMap } from './dataMap';
import { htmlToPdfBlob, orientationFor } from './htmlToPdf';
import { isDesktopShell, nativeGenerateDocumentPdf } from './nativeDocuments';
import { fillTemplate } from './placeholders';
import { placeSchoolImages } from './schoolImages';
import { loadTemplate } from './templates';
import type { DocumentRecords } from './records';

export interface GeneratedDocument {
  /** The PDF's path on the desktop; "browser://" + the file name in a browser. */
  filePath: string;
  /** The PDF, in a browser only. */
  blob?: Blob;
  isWebGenerated: boolean;
}

const vehicleRecord = (number: string | null | undefined) => (number ? { registration_number: number } : null);

/**
 * Generates a document from a template. A native failure is passed on unchanged; a failure of
 * the in-page path is raised as "Failed to generate PDF: " and its cause.
 */
export async function generateDocumentPdf(
  templatePath: string,
  outputFilename: string,
  records: DocumentRecords,
  fieldMappings: Record<string, string> = {}
): Promise<GeneratedDocument> {
  const { student, school, invoice, instructor, professor, registrationNumbers } = records;
  if (isDesktopShell()) {
    const filePath = await nativeGenerateDocumentPdf({
      templatePath,
      outputPath: outputFilename,
      student,
      school,
      invoice: invoice ?? null,
      instructor: instructor ?? null,
      professor: professor ?? null,
      vehicle: vehicleRecord(registrationNumbers?.vehicle),
      trailer: vehicleRecord(registrationNumbers?.trailer),
      fieldMappings
    });
    return { filePath, isWebGenerated: false };
  }
  try {
    const template = await loadTemplate(templatePath);
    const map = buildDocumentDataMap(records);
    // The images first, then the values, as the native fill does.
    const blob = await htmlToPdfBlob(fillTemplate(placeSchoolImages(template, records.images), map), {
      templatePath,
      outputFilename,
      orientation: orientationFor(templatePath)
    });
    return { filePath: `browser://${outputFilename}`, blob, isWebGenerated: true };
  } catch (cause) {
    throw new Error(`Failed to generate PDF: ${cause instanceof Error ? cause.message : String(cause)}`);
  }
}
