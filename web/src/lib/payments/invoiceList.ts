// The invoice list's rows and rules: joining invoices with their instalments and payment
// methods, the status of each, search, filters, tabs, sorting and the discount cell.
import { formatCurrency, formatPercent } from '$lib/helpers/money';
import { todayISO } from '$lib/helpers/dates';
import { invoiceListStatus, readDiscountType, type InvoiceStatus } from '$lib/services/invoiceStatus';
import type { InvoiceInstallment, ListInvoice } from '$lib/services/invoices';

export interface ListSchedule extends InvoiceInstallment {
  /** Methods of the valid payments booked to this instalment. */
  payments: Array<{ payment_method: string }>;
}

export interface InvoiceListRow extends ListInvoice {
  schedules: ListSchedule[];
  computed_status: InvoiceStatus;
}

export type InvoiceTab = 'all' | InvoiceStatus;
export type InvoiceSort = 'date' | 'amount' | 'student';

export interface InvoiceFilters {
  search: string;
  method: string;
  dateFrom: string;
  dateTo: string;
}

/** Joins the three reads into list rows, newest created first, each with its computed status. */
export function assembleInvoiceRows(
  invoices: readonly ListInvoice[],
  installments: readonly InvoiceInstallment[],
  payments: ReadonlyArray<{ payment_schedule_id: string | null; payment_method: string }>,
  today: string = todayISO()
): InvoiceListRow[] {
  const methodsBySchedule = new Map<string, Array<{ payment_method: string }>>();
  for (const payment of payments) {
    if (!payment.payment_schedule_id) continue;
    const list = methodsBySchedule.get(payment.payment_schedule_id) ?? [];
    list.push({ payment_method: payment.payment_method });
    methodsBySchedule.set(payment.payment_schedule_id, list);
  }
  const schedulesByInvoice = new Map<string, ListSchedule[]>();
  for (const row of installments) {
    const list = schedulesByInvoice.get(row.student_invoice_id) ?? [];
    list.push({ ...row, payments: methodsBySchedule.get(row.id) ?? [] });
    schedulesByInvoice.set(row.student_invoice_id, list);
  }
  const rows = invoices.map((invoice) => {
    const schedules = (schedulesByInvoice.get(invoice.id) ?? []).sort((a, b) => a.installment_number - b.installment_number);
    return { ...invoice, schedules, computed_status: invoiceListStatus(invoice.total_price, schedules, today) };
  });
  return rows.sort((a, b) => (a.created_at === b.created_at ? a.id.localeCompare(b.id) : b.created_at.localeCompare(a.created_at)));
}

const fullName = (row: InvoiceListRow) => `${row.student?.first_name ?? ''} ${row.student?.last_name ?? ''}`;

/** Search, method and invoice-date range, in that order (the tab is applied apart, after the counts). */
export function filterInvoices(rows: readonly InvoiceListRow[], filters: InvoiceFilters): InvoiceListRow[] {
  const search = filters.search.toLowerCase();
  return rows.filter((row) => {
    if (search && !fullName(row).toLowerCase().includes(search) && !(row.invoice_number ?? '').toLowerCase().includes(search)) {
      return false;
    }
    if (filters.method && !row.schedules.some((s) => s.payments.some((p) => p.payment_method === filters.method))) return false;
    if (filters.dateFrom && row.invoice_date < filters.dateFrom) return false;
    if (filters.dateTo && row.invoice_date > filters.dateTo) return false;
    return true;
  });
}

export function tabCounts(rows: readonly InvoiceListRow[]): Record<InvoiceTab, number> {
  const counts: Record<InvoiceTab, number> = { all: rows.length, pending: 0, paid: 0, overdue: 0 };
  for (const row of rows) counts[row.computed_status] += 1;
  return counts;
}

export function rowsOfTab(rows: readonly InvoiceListRow[], tab: InvoiceTab): InvoiceListRow[] {
  return tab === 'all' ? [...rows] : rows.filter((row) => row.computed_status === tab);
}

const collator = new Intl.Collator('ro-RO');

/** A stable sort: amount descending, student A-Z (Romanian collation), or invoice date newest first. */
export function sortInvoices(rows: readonly InvoiceListRow[], sort: InvoiceSort): InvoiceListRow[] {
  const sorted = [...rows];
  if (sort === 'amount') sorted.sort((a, b) => Number(b.total_price) - Number(a.total_price));
  else if (sort === 'student') {
    const key = (row: InvoiceListRow) => `${row.student?.last_name ?? ''} ${row.student?.first_name ?? ''}`;
    sorted.sort((a, b) => collator.compare(key(a), key(b)));
  } else sorted.sort((a, b) => (a.invoice_date < b.invoice_date ? 1 : a.invoice_date > b.invoice_date ? -1 : 0));
  return sorted;
}

/** "-" without a discount; the value and "%" for a percentage; else the amount in money format. */
export function discountText(row: { discount_type: string | null; discount_value: number | null }): string {
  const value = Number(row.discount_value ?? 0);
  if (!(value > 0)) return '-';
  return readDiscountType(row.discount_type) === 'percent' ? formatPercent(value) : formatCurrency(value);
}

/** The first and last day of the local month of a date, as YYYY-MM-DD. */
export function monthBounds(today: string = todayISO()): { from: string; to: string } {
  const year = Number(today.slice(0, 4));
  const month = Number(today.slice(5, 7));
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const prefix = today.slice(0, 7);
  return { from: `${prefix}-01`, to: `${prefix}-${String(last).padStart(2, '0')}` };
}
