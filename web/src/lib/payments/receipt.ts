// Issuing a payment receipt: the receipt template filled with the payment's values, made into a
// PDF (natively on the desktop, in the page in a browser), opened, and recorded among the
// student's documents with its snapshot.
import { backendClient } from '$lib/session/backendClient';
import { getCurrentAppUserId } from '$lib/session/appUser';
import { error as logError } from '$lib/helpers/logger';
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
import { receiptFileName, receiptValues, type ReceiptInvoice, type ReceiptPayment, type ReceiptSchool } from './receiptValues';

export const receiptTemplateFile = 'chitanta-plata.html';
export const voidedReceiptMessage = 'Nu se poate emite chitanță pentru o plată anulată';

async function readReceiptSchool(schoolId: string): Promise<ReceiptSchool> {
  const { data, error } = await backendClient
    .from('schools')
    .select('name, cui, reg_com, address, city, county')
    .eq('id', schoolId)
    .single();
  if (error) throw error;
  return data as ReceiptSchool;
}

/** The global receipt template row (no school, active, live) of the kind "payment_receipt". */
async function readReceiptTemplateRow(): Promise<{ id: string; template_type_id: string }> {
  const { data, error } = await backendClient
    .from('document_templates')
    .select('id, template_type_id, kind:document_template_types!inner(name)')
    .is('school_id', null)
    .eq('is_active', true)
    .is('deleted_at', null)
    .eq('kind.name', 'payment_receipt')
    .limit(1);
  if (error) throw error;
  const row = (data ?? [])[0] as { id: string; template_type_id: string } | undefined;
  if (!row) throw new Error('Receipt template not registered (migration 20261017000005 not applied?)');
  return row;
}

/**
 * Produces the receipt of a valid payment and opens it; answers whether it was also stored among
 * the student's documents. Throws when no receipt file was produced.
 */
export async function issuePaymentReceipt(
  schoolId: string,
  payment: ReceiptPayment & { student_id: string },
  invoice: ReceiptInvoice
): Promise<{ saved: boolean }> {
  if (payment.voided_at) throw new Error(voidedReceiptMessage);
  const school = await readReceiptSchool(schoolId);
  const values = receiptValues(school, payment, invoice);
  const template = await loadTemplate(receiptTemplateFile);
  const html = fillTemplate(template, values);
  const fileName = receiptFileName(payment);
  const desktop = isDesktopShell();
  if (desktop) await nativeGeneratePdfFromHtml(html, receiptTemplateFile, fileName);
  else await saveAndOpenPdf(await htmlToPdfBlob(html, { templatePath: receiptTemplateFile, outputFilename: fileName }), fileName);

  try {
    const templateRow = await readReceiptTemplateRow();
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
    const { error } = await insertStudentDocument({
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
    if (error) throw error;
    return { saved: true };
  } catch (caught) {
    logError('Error saving receipt document record:', caught);
    return { saved: false };
  }
}
