// Payments: paged reads of invoices, instalments and payments, recording a
// payment and refreshing the stored instalment statuses. Money is spread over instalments
// only by the backend; nothing here writes paid amounts or statuses.
// Every change of money owed or paid drops the home page's figures, wherever it is made.
import { invalidateDashboardCache } from './dashboard';
import { backendClient } from '$lib/session/backendClient';
import { isBeforeToday, todayISO, toISODate } from '$lib/helpers/dates';
import { toUserMessage } from '$lib/helpers/errors';
import { error as logError } from '$lib/helpers/logger';
import { PAGE_SIZE } from './paging';
import { fetchAllRows, fetchAllSelected, type QueryRefinement } from './schoolRows';

export { PAGE_SIZE, isBeforeToday, todayISO, toISODate, fetchAllRows };
export type { QueryRefinement };

export interface DateRange {
  from?: string | null;
  to?: string | null;
}

export interface PaymentFilter extends DateRange {
  /** Only these students' payments; longer lists than 200 are read in slices. */
  studentIds?: readonly string[] | null;
}

/** Every live, non-voided payment of the school in the range (bounds inclusive), in `id` order. */
export function fetchAllPayments<T = Record<string, unknown>>(
  schoolId: string,
  columns: string,
  filter: PaymentFilter = {}
): Promise<T[]> {
  const { from, to, studentIds } = filter;
  return fetchAllSelected<T>('payments', schoolId, columns, {
    dateColumn: 'payment_date',
    from,
    to,
    idColumn: 'student_id',
    ids: studentIds,
    refine: (query) => query.is('voided_at', null)
  });
}

export interface InvoiceFilter extends DateRange {
  studentIds?: readonly string[] | null;
  /** Further filters on the invoice query (embedded rows, other columns). */
  refine?: QueryRefinement;
}

/** Every live invoice of the school, `invoice_date` within the range, in `id` order. */
export function fetchAllInvoices<T = Record<string, unknown>>(
  schoolId: string,
  columns: string,
  filter: InvoiceFilter = {}
): Promise<T[]> {
  const { from, to, studentIds, refine } = filter;
  return fetchAllSelected<T>('student_invoices', schoolId, columns, {
    dateColumn: 'invoice_date',
    from,
    to,
    idColumn: 'student_id',
    ids: studentIds,
    refine
  });
}

export interface InstallmentFilter {
  /** Due dates from / to, inclusive. */
  dueFrom?: string | null;
  dueTo?: string | null;
  /** Due strictly before this date. */
  dueBefore?: string | null;
  invoiceIds?: readonly string[] | null;
  refine?: QueryRefinement;
}

/** Every live instalment of the school matching the filter, in `id` order. */
export function fetchAllInstallments<T = Record<string, unknown>>(
  schoolId: string,
  columns: string,
  filter: InstallmentFilter = {}
): Promise<T[]> {
  const { dueFrom, dueTo, dueBefore, invoiceIds, refine } = filter;
  return fetchAllSelected<T>('payment_schedule', schoolId, columns, {
    dateColumn: 'due_date',
    from: dueFrom,
    to: dueTo,
    idColumn: 'student_invoice_id',
    ids: invoiceIds,
    refine: (query) => {
      const q = dueBefore ? query.lt('due_date', dueBefore) : query;
      return refine ? refine(q) : q;
    }
  });
}

/** A receipt number the school has already used; shown beside the receipt-number field. */
export class DuplicateReceiptError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'DuplicateReceiptError';
  }
}

export const duplicateReceiptMessage = 'Numărul de chitanță există deja';
export const duplicateVoidedReceiptMessage = 'Numărul de chitanță există deja (poate aparține unei plăți anulate)';

export interface RecordPaymentInput {
  schoolId: string;
  invoiceId: string;
  amount: number;
  paymentDate: string;
  method: string;
  receiptNumber?: string | null;
  notes?: string | null;
  createdBy?: string | null;
}

export interface RecordPaymentAnswer {
  success: boolean;
  payment_id: string;
  allocations: Array<{ payment_schedule_id: string; installment_number: number; amount: number }>;
  outstanding: number;
}

const blankToNull = (text: string | null | undefined): string | null => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

/** Records money received; the backend spreads it over the unpaid instalments in due order. */
export async function recordPayment(input: RecordPaymentInput): Promise<RecordPaymentAnswer> {
  const { data, error } = await backendClient.rpc('record_payment', {
    p_school_id: input.schoolId,
    p_invoice_id: input.invoiceId,
    p_amount: input.amount,
    p_payment_date: input.paymentDate,
    p_method: input.method,
    p_receipt_number: blankToNull(input.receiptNumber),
    p_notes: blankToNull(input.notes),
    p_created_by: input.createdBy ?? null
  });
  if (error) {
    const { code, hint, message } = error as { code?: string; hint?: string; message?: string };
    if (code === '23505' && hint === 'duplicate_receipt_number') throw new DuplicateReceiptError(duplicateReceiptMessage);
    if (code === '23505' && (message ?? '').includes('payments_school_receipt_number_key')) {
      throw new DuplicateReceiptError(duplicateVoidedReceiptMessage);
    }
    throw new Error(toUserMessage(error, 'Eroare la înregistrarea plății'));
  }
  invalidateDashboardCache();
  return data as RecordPaymentAnswer;
}

/** Brings the school's stored instalment statuses up to today; a failure is only logged. */
export async function refreshPaymentScheduleStatuses(schoolId: string): Promise<void> {
  try {
    const { error } = await backendClient.rpc('refresh_payment_schedule_statuses', { p_school_id: schoolId });
    if (error) logError('Error refreshing instalment statuses:', error);
  } catch (caught) {
    logError('Error refreshing instalment statuses:', caught);
  }
}

export interface HistoryPayment {
  id: string;
  school_id: string;
  student_id: string;
  student_invoice_id: string;
  payment_schedule_id: string | null;
  amount: number;
  payment_date: string;
  payment_method: string;
  receipt_number: string | null;
  notes: string | null;
  voided_at: string | null;
  void_reason: string | null;
  created_at: string;
  student: { id: string; first_name: string; last_name: string } | null;
}

/**
 * The school's live payments booked to these instalments, voided ones included, newest
 * payment date first (then newest recorded).
 */
export async function fetchInstallmentPayments(schoolId: string, installmentIds: readonly string[]): Promise<HistoryPayment[]> {
  const rows = await fetchAllSelected<HistoryPayment>(
    'payments',
    schoolId,
    'id, school_id, student_id, student_invoice_id, payment_schedule_id, amount, payment_date, payment_method, receipt_number, ' +
      'notes, voided_at, void_reason, created_at, student:students!payments_student_id_fkey(id, first_name, last_name)',
    { idColumn: 'payment_schedule_id', ids: installmentIds }
  );
  return rows.sort((a, b) =>
    a.payment_date === b.payment_date ? b.created_at.localeCompare(a.created_at) : b.payment_date.localeCompare(a.payment_date)
  );
}

/**
 * Voids a payment: the backend takes back exactly what it gave each instalment and keeps it
 * in the history. Answers null on success, else the backend's error.
 */
export async function voidPayment(paymentId: string, reason: string): Promise<{ message: string; code?: string } | null> {
  const { error } = await backendClient.rpc('void_payment', { p_payment_id: paymentId, p_reason: reason });
  if (!error) invalidateDashboardCache();
  return error ? (error as { message: string; code?: string }) : null;
}
