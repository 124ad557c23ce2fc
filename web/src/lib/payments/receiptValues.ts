// The payment receipt's values and file name. Each value is HTML-escaped once, here, before the
// template is filled.
import { formatMoneyNumber, recordedMethodLabel } from '$lib/helpers/money';
import { formatDateRo } from '$lib/helpers/dates';
import { escapeHtml } from '$lib/documents/htmlEscape';

export interface ReceiptSchool {
  name: string | null;
  cui: string | null;
  reg_com: string | null;
  address: string | null;
  city: string | null;
  county: string | null;
}

export interface ReceiptPayment {
  id: string;
  amount: number;
  payment_date: string;
  payment_method: string;
  receipt_number: string | null;
  notes: string | null;
  voided_at?: string | null;
}

export interface ReceiptInvoice {
  invoice_number: string | null;
  student: { first_name: string; last_name: string; cnp: string | null } | null;
}

export function receiptValues(school: ReceiptSchool, payment: ReceiptPayment, invoice: ReceiptInvoice): Record<string, string> {
  const raw: Record<string, string> = {
    'school.name': school.name ?? '',
    'school.cui': school.cui ?? '',
    'school.reg_com': school.reg_com ?? '',
    'school.address': school.address ?? '',
    'school.city': school.city ?? '',
    'school.county': school.county ?? '',
    'student.full_name': `${invoice.student?.last_name ?? ''} ${invoice.student?.first_name ?? ''}`,
    'student.cnp': invoice.student?.cnp ?? '',
    'invoice.number': invoice.invoice_number ?? '',
    'payment.receipt_number': payment.receipt_number ?? '',
    'payment.date': formatDateRo(payment.payment_date),
    'payment.amount': formatMoneyNumber(Number(payment.amount)),
    'payment.method': recordedMethodLabel(payment.payment_method),
    'payment.notes': payment.notes ?? ''
  };
  return Object.fromEntries(Object.entries(raw).map(([key, value]) => [key, escapeHtml(value)]));
}

/** "Chitanta_" + the receipt number (or the payment id's first 8 characters), made safe, + "_" + date + ".pdf". */
export function receiptFileName(payment: Pick<ReceiptPayment, 'id' | 'receipt_number' | 'payment_date'>): string {
  const base = payment.receipt_number || payment.id.slice(0, 8);
  return `Chitanta_${base.replace(/[^A-Za-z0-9-]/g, '_')}_${payment.payment_date.slice(0, 10)}.pdf`;
}
