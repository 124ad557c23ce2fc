// Issuing a payment receipt: the receipt template filled with the payment's values, made into a
// PDF (natively on the desktop, in the page in a browser), opened, and recorded among the
// student's documents with its snapshot.
import { getCurrentAppUserId } from '$lib/session/appUser';
import { error as logError } from '$lib/helpers/logger';
import { savedButNotOpenedPath, toUserMessage } from '$lib/helpers/errors';
import { whileDocumentWork } from '$lib/documents/documentWork';
import {
  createDocumentSnapshot,
  desktopPlatformTag,
  fillTemplate,
  htmlToPdfBlob,
  isDesktopShell,
  loadTemplate,
  saveAndOpenPdf
} from '$lib/documents';
import { nativeGeneratePdfFromHtml } from '$lib/documents/nativeDocuments';
import { insertStudentDocument } from '$lib/services/studentDocuments';
import { getReceiptTemplate } from '$lib/services/documentTemplates';
import { getSchool } from '$lib/services/schoolProfile';
import { receiptFileName, receiptValues, type ReceiptInvoice, type ReceiptPayment, type ReceiptSchool } from './receiptValues';

export const receiptTemplateFile = 'chitanta-plata.html';
export const voidedReceiptMessage = 'Nu se poate emite chitanță pentru o plată anulată';

export interface ReceiptOutcome {
  /** Stored among the student's documents. */
  saved: boolean;
  /** Why the made receipt was not opened, in Romanian, with where it is; null when it was. */
  notOpened: string | null;
  /** Where the desktop wrote the receipt; null in a browser. */
  filePath: string | null;
}

/**
 * Produces the receipt of a valid payment and opens it; answers whether it was also stored among
 * the student's documents, and where the file lies when one was written. Throws when no receipt
 * file was produced. Closing the window meanwhile asks first.
 */
export function issuePaymentReceipt(
  schoolId: string,
  payment: ReceiptPayment & { student_id: string },
  invoice: ReceiptInvoice
): Promise<ReceiptOutcome> {
  return whileDocumentWork(() => issueAndStore(schoolId, payment, invoice));
}

async function issueAndStore(
  schoolId: string,
  payment: ReceiptPayment & { student_id: string },
  invoice: ReceiptInvoice
): Promise<ReceiptOutcome> {
  if (payment.voided_at) throw new Error(voidedReceiptMessage);
  const school: ReceiptSchool = await getSchool(schoolId);
  const values = receiptValues(school, payment, invoice);
  const template = await loadTemplate(receiptTemplateFile);
  const html = fillTemplate(template, values);
  const fileName = receiptFileName(payment);
  const desktop = isDesktopShell();
  // A receipt saved but not opened is still recorded; the failure is told with the outcome.
  // On the desktop the PDF is written to a file whose place the user is told.
  let notOpened: string | null = null;
  let filePath: string | null = null;
  try {
    if (desktop) filePath = await nativeGeneratePdfFromHtml(html, receiptTemplateFile, fileName);
    else await saveAndOpenPdf(await htmlToPdfBlob(html, { templatePath: receiptTemplateFile, outputFilename: fileName }), fileName);
  } catch (caught) {
    if (savedButNotOpenedPath(caught) === null) throw caught;
    logError('The receipt could not be opened:', caught);
    notOpened = toUserMessage(caught);
  }

  try {
    const templateRow = await getReceiptTemplate();
    let userId: string | null = null;
    try {
      userId = await getCurrentAppUserId();
    } catch (caught) {
      logError('User lookup error:', caught);
    }
    const snapshot = await createDocumentSnapshot(
      template,
      values,
      { id: templateRow.id, type_name: 'payment_receipt' },
      { platform: desktop ? desktopPlatformTag : 'web' }
    );
    await insertStudentDocument({
      school_id: schoolId,
      student_id: payment.student_id,
      template_id: templateRow.id,
      document_type_id: templateRow.template_type_id,
      document_name: fileName,
      file_path: null,
      generated_at: new Date().toISOString(),
      metadata: snapshot,
      is_student_level: true,
      generated_by: userId
    });
    return { saved: true, notOpened, filePath };
  } catch (caught) {
    logError('Error saving receipt document record:', caught);
    return { saved: false, notOpened, filePath };
  }
}
