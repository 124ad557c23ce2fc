// Creating an invoice with its instalment plan: one backend procedure allocates the number
// and writes the invoice and every instalment in one transaction, so a failure leaves
// neither an invoice without instalments nor a used number behind.
import { backendClient } from '$lib/session/backendClient';
import { toBani } from '$lib/helpers/money';

export interface NewInstallment {
  amount: number;
  /** YYYY-MM-DD */
  due_date: string;
}

export interface NewInvoice {
  schoolId: string;
  studentId: string;
  enrollmentId: string | null;
  invoiceDate: string;
  basePrice: number;
  discountType: 'fixed' | 'percent' | null;
  discountValue: number;
  discountReason: string | null;
  totalPrice: number;
  paymentPresetId: string | null;
  /** In plan order; their amounts add up to the total exactly. */
  installments: readonly NewInstallment[];
}

export interface CreatedInvoice {
  id: string;
  school_id: string;
  student_id: string;
  enrollment_id: string | null;
  invoice_number: string;
  invoice_date: string;
  base_price: number;
  discount_type: string | null;
  discount_value: number;
  discount_reason: string | null;
  total_price: number;
  payment_preset_id: string | null;
  created_by: string | null;
  created_at: string;
}

/**
 * Writes the invoice and its instalments; answers the stored invoice row. Throws the
 * backend's error (show it through the backend-error mapper); nothing is stored then.
 * Amounts are sent rounded to whole bani.
 */
export async function createInvoiceWithInstallments(invoice: NewInvoice): Promise<CreatedInvoice> {
  const inBani = (amount: number) => toBani(amount) / 100;
  const { data, error } = await backendClient.rpc('create_invoice_with_installments', {
    p_school_id: invoice.schoolId,
    p_student_id: invoice.studentId,
    p_enrollment_id: invoice.enrollmentId,
    p_invoice_date: invoice.invoiceDate,
    p_base_price: inBani(invoice.basePrice),
    p_discount_type: invoice.discountType,
    p_discount_value: invoice.discountType ? invoice.discountValue : 0,
    p_discount_reason: invoice.discountType ? invoice.discountReason?.trim() || null : null,
    p_total_price: inBani(invoice.totalPrice),
    p_payment_preset_id: invoice.paymentPresetId,
    p_installments: invoice.installments.map((row) => ({ amount: inBani(row.amount), due_date: row.due_date }))
  });
  if (error) throw error;
  return data as CreatedInvoice;
}
