// The invoice list's rules on the rows the database answers: search, filters, tabs, sorting
// and the discount cell.
import { formatCurrency, formatPercent } from '$lib/helpers/money';
import { readDiscountType, type InvoiceStatus } from '$lib/services/invoiceStatus';
import type { InvoiceListHead, InvoiceListRow } from '$lib/services/invoices';

export type { InvoiceListHead, InvoiceListRow };

export type InvoiceTab = 'all' | InvoiceStatus;
export type InvoiceSort = 'date' | 'amount' | 'student';

export interface InvoiceFilters {
  search: string;
  method: string;
  dateFrom: string;
  dateTo: string;
}

const fullName = (row: InvoiceListRow) => `${row.student?.first_name ?? ''} ${row.student?.last_name ?? ''}`;

/** Search, method and invoice-date range, in that order (the tab is applied apart, after the counts). */
export function filterInvoices(rows: readonly InvoiceListRow[], filters: InvoiceFilters): InvoiceListRow[] {
  const search = filters.search.toLowerCase();
  return rows.filter((row) => {
    if (search && !fullName(row).toLowerCase().includes(search) && !(row.invoice_number ?? '').toLowerCase().includes(search)) {
      return false;
    }
    if (filters.method && !row.payment_methods.includes(filters.method)) return false;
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

/** How many rows the list draws first (more as the user scrolls), and how many its head answers. */
export const FIRST_ROWS = 50;

const unfiltered = (filters: InvoiceFilters) => !filters.search && !filters.method && !filters.dateFrom && !filters.dateTo;

/**
 * What the list's head answers before the whole list is in: the tabs' counts while no filter is
 * set, and the rows of the view the list opens on (every invoice, newest invoice date first,
 * nothing filtered). null for what only the whole list can answer.
 */
export function answeredByHead(
  head: InvoiceListHead | null,
  filters: InvoiceFilters,
  tab: InvoiceTab,
  sort: InvoiceSort
): { counts: Record<InvoiceTab, number> | null; shown: InvoiceListRow[] | null } {
  if (!head || !unfiltered(filters)) return { counts: null, shown: null };
  return { counts: head.counts, shown: tab === 'all' && sort === 'date' ? head.rows : null };
}

/** "-" without a discount; the value and "%" for a percentage; else the amount in money format. */
export function discountText(row: { discount_type: string | null; discount_value: number | null }): string {
  const value = Number(row.discount_value ?? 0);
  if (!(value > 0)) return '-';
  return readDiscountType(row.discount_type) === 'percent' ? formatPercent(value) : formatCurrency(value);
}
