// Creating an invoice with its instalment plan: one backend procedure allocates the number
// and writes the invoice and every instalment in one transaction, so a failure leaves
// neither an invoice without instalments nor a used number behind.

// Every change of money owed or paid drops the home page's figures, wherever it is made.
import { invalidateDashboardCache } from './dashboard';
import { backendClient } from '$lib/session/backendClient';
import { toBani } from '$lib/helpers/money';
import { todayISO } from '$lib/helpers/dates';
import type { InvoiceStatus } from './invoiceStatus';
import { rowsOfOneValue, valuesOfRow } from './paging';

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

/** The stored invoice row, as the procedure answers it. */
export interface CreatedInvoice extends InvoiceRow {
  created_by: string | null;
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
  invalidateDashboardCache();
  return data as CreatedInvoice;
}

// ---------------------------------------------------------------------------
// Reading invoices for the invoice list and the invoice page.

export interface InvoiceStudentRef {
  id: string;
  first_name: string;
  last_name: string;
  cnp: string | null;
}

export interface InvoiceRow {
  id: string;
  school_id: string;
  student_id: string;
  enrollment_id: string | null;
  invoice_number: string;
  invoice_date: string;
  base_price: number;
  discount_type: string | null;
  discount_value: number | null;
  discount_reason: string | null;
  total_price: number;
  payment_preset_id: string | null;
  created_at: string;
}

export interface InvoiceInstallment {
  id: string;
  school_id: string;
  student_invoice_id: string;
  installment_number: number;
  amount: number;
  due_date: string;
  paid_amount: number;
  paid_date: string | null;
  status: string;
}

export const installmentColumns = 'id, school_id, student_invoice_id, installment_number, amount, due_date, paid_amount, paid_date, status';

/** One invoice as the invoice list shows it. */
export interface InvoiceListRow {
  id: string;
  invoice_number: string;
  invoice_date: string;
  total_price: number;
  discount_type: string | null;
  discount_value: number | null;
  student: { first_name: string; last_name: string; cnp: string | null } | null;
  /** The list's status rule, worked out by the database for the user's today. */
  computed_status: InvoiceStatus;
  /** The distinct methods of the valid payments booked to the invoice. */
  payment_methods: string[];
}

/** One invoice as the database answers it for the list: its values in this order. */
type InvoiceListTuple = [
  id: string,
  invoice_number: string,
  invoice_date: string,
  total_price: number,
  discount_type: string | null,
  discount_value: number | null,
  student: [first_name: string, last_name: string, cnp: string | null] | null,
  computed_status: InvoiceStatus,
  payment_methods: string[]
];

const unreadableList = 'Lista facturilor nu a putut fi citită.';

function invoiceListRowOf(row: unknown): InvoiceListRow {
  const [id, invoice_number, invoice_date, total_price, discount_type, discount_value, student, computed_status, payment_methods] =
    valuesOfRow<InvoiceListTuple>(row, 9, unreadableList);
  if (!Array.isArray(payment_methods)) throw new Error(unreadableList);
  return {
    id,
    invoice_number,
    invoice_date,
    total_price,
    discount_type,
    discount_value,
    student: student ? { first_name: student[0], last_name: student[1], cnp: student[2] } : null,
    computed_status,
    payment_methods
  };
}

/**
 * Every live invoice of the school as the invoice list shows it, newest created first, in one
 * request: the database adds up each invoice's instalments and payments (with the caller's
 * rights) and answers the whole list as one value, past any row cap. Throws the backend's error,
 * or when the answer is not such a list.
 */
export async function fetchInvoiceList(schoolId: string, today: string = todayISO()): Promise<InvoiceListRow[]> {
  const answer = await backendClient.rpc('invoice_list_rows', { p_school_id: schoolId, p_today: today });
  return rowsOfOneValue(answer, unreadableList).map(invoiceListRowOf);
}

/** What the invoice list shows first: how many invoices each status counts, and its first rows. */
export interface InvoiceListHead {
  counts: Record<'all' | InvoiceStatus, number>;
  /** The first invoices as the list first sorts them: newest invoice date first (one date: newest created first). */
  rows: InvoiceListRow[];
}

const countedStatuses = ['all', 'pending', 'paid', 'overdue'] as const;

/**
 * The head of the invoice list (`rows` invoices and every status's count), a small answer that
 * comes long before the whole list on a large school. Throws the backend's error, or when the
 * answer is not such a head.
 */
export async function fetchInvoiceListHead(schoolId: string, rows: number, today: string = todayISO()): Promise<InvoiceListHead> {
  const { data, error } = await backendClient.rpc('invoice_list_head', { p_school_id: schoolId, p_today: today, p_rows: rows });
  if (error) throw error;
  const answer = (data ?? {}) as { counts?: Record<string, unknown>; rows?: unknown };
  const counts = Object.fromEntries(countedStatuses.map((status) => [status, answer.counts?.[status]]));
  if (!countedStatuses.every((status) => Number.isInteger(counts[status])) || !Array.isArray(answer.rows)) {
    throw new Error(unreadableList);
  }
  return { counts: counts as InvoiceListHead['counts'], rows: answer.rows.map(invoiceListRowOf) };
}

export interface InvoiceMonthFigures {
  /** The totals of the live invoices dated in the month, in RON. */
  invoiced: number;
  /** The valid payments dated in the month, in RON. */
  collected: number;
}

/**
 * What the school invoiced and collected in the month of `today` (the user's calendar day),
 * summed exactly by the database. Throws the backend's error, or when the answer holds no figures.
 */
export async function fetchInvoiceMonthFigures(schoolId: string, today: string = todayISO()): Promise<InvoiceMonthFigures> {
  const { data, error } = await backendClient.rpc('invoice_month_figures', { p_school_id: schoolId, p_today: today });
  if (error) throw error;
  const answer = (data ?? {}) as { invoiced?: unknown; collected?: unknown };
  const [invoiced, collected] = [answer.invoiced, answer.collected].map((value) => (typeof value === 'number' ? value : Number.NaN));
  if (!Number.isFinite(invoiced) || !Number.isFinite(collected)) throw new Error('Totalurile lunii nu au putut fi citite.');
  return { invoiced, collected };
}

export interface DetailInvoice extends InvoiceRow {
  student: (InvoiceStudentRef & { phone: string | null; email: string | null; enrollment_date: string | null }) | null;
  payment_preset: { id: string; name: string; description: string | null } | null;
}

/** The live invoice of the school with its student and preset. Throws the backend's error (PGRST116 when there is none). */
export async function readInvoice(schoolId: string, invoiceId: string): Promise<DetailInvoice> {
  const { data, error } = await backendClient
    .from('student_invoices')
    .select(
      '*, student:students!student_invoices_student_id_fkey(id, first_name, last_name, cnp, phone, email, enrollment_date), ' +
        'payment_preset:payment_presets(id, name, description)'
    )
    .eq('id', invoiceId)
    .eq('school_id', schoolId)
    .is('deleted_at', null)
    .single();
  if (error) throw error;
  return data as unknown as DetailInvoice;
}

/** The invoice's live instalments in plan order. Throws the backend's error. */
export async function readInvoiceInstallments(schoolId: string, invoiceId: string): Promise<InvoiceInstallment[]> {
  const { data, error } = await backendClient
    .from('payment_schedule')
    .select(installmentColumns)
    .eq('school_id', schoolId)
    .eq('student_invoice_id', invoiceId)
    .is('deleted_at', null)
    .order('installment_number', { ascending: true })
    .order('id', { ascending: true });
  if (error) throw error;
  return (data as InvoiceInstallment[] | null) ?? [];
}
