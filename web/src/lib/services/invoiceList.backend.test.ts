// The invoice list as the database adds it up, against the real local backend on the demo
// school (skipped without one): every invoice answers what the page's own join of invoices,
// instalments and payments answered, the list's head answers the list's own counts and first
// rows, the month's figures equal the page's former sums of the month's rows, and another school
// never sees the demo's rows.
import { beforeAll, describe, expect, it } from 'vitest';
import { backendUrl, anonKey, registerSignedInSchool } from '../../testing/signedInSchool';
import { answeredWhileUnchanged, signInToDemoSchool } from '../../testing/demoSchool';
import type { InvoiceListRow } from './invoices';

interface Sources {
  invoices: Array<Omit<InvoiceListRow, 'student' | 'computed_status' | 'payment_methods'> & { student: unknown }>;
  installments: Array<{ id: string; student_invoice_id: string; amount: number; paid_amount: number; due_date: string; status: string }>;
  payments: Array<{ payment_schedule_id: string | null; payment_method: string }>;
}

/** The first and last day of the month of a YYYY-MM-DD date, as the page once bounded it. */
function monthBounds(today: string): { from: string; to: string } {
  const last = new Date(Date.UTC(Number(today.slice(0, 4)), Number(today.slice(5, 7)), 0)).getUTCDate();
  return { from: `${today.slice(0, 7)}-01`, to: `${today.slice(0, 7)}-${String(last).padStart(2, '0')}` };
}

describe.skipIf(!backendUrl || !anonKey)('invoice list figures against the local backend', () => {
  let schoolId = '';

  beforeAll(async () => {
    schoolId = await signInToDemoSchool();
  }, 120_000);

  /** The page's former computation: three paged reads joined and summed in the page. */
  async function joinedInThePage(today: string) {
    const { fetchAllInvoices, fetchAllInstallments, fetchAllPayments } = await import('./payments');
    const { invoiceListStatus } = await import('./invoiceStatus');
    const sources: Sources = {
      invoices: await fetchAllInvoices(
        schoolId,
        'id, invoice_number, invoice_date, total_price, discount_type, discount_value, student:students!student_invoices_student_id_fkey(first_name, last_name, cnp)'
      ),
      installments: await fetchAllInstallments(schoolId, 'id, student_invoice_id, amount, paid_amount, due_date, status'),
      payments: await fetchAllPayments(schoolId, 'id, payment_schedule_id, payment_method')
    };
    return new Map(
      sources.invoices.map((invoice) => {
        const plan = sources.installments.filter((row) => row.student_invoice_id === invoice.id);
        const planIds = new Set(plan.map((row) => row.id));
        const methods = sources.payments.filter((p) => p.payment_schedule_id && planIds.has(p.payment_schedule_id)).map((p) => p.payment_method);
        const { id, invoice_number, invoice_date, total_price, discount_type, discount_value, student } = invoice;
        return [
          id,
          {
            invoice: { invoice_number, invoice_date, total_price, discount_type, discount_value },
            student,
            computed_status: invoiceListStatus(invoice.total_price, plan, today),
            payment_methods: [...new Set(methods)].sort()
          }
        ];
      })
    );
  }

  it('answers each demo invoice as the page computed it, for today and for days ahead', async () => {
    const { fetchInvoiceList } = await import('./invoices');
    const { todayISO, addDaysISO } = await import('$lib/helpers/dates');
    const kinds: string[] = [];
    for (const today of [todayISO(), addDaysISO(todayISO(), 40)]) {
      const { fetchAllInvoices } = await import('./payments');
      let rows: Awaited<ReturnType<typeof fetchInvoiceList>> = [];
      const { answered, expected } = await answeredWhileUnchanged(
        async () => {
          rows = await fetchInvoiceList(schoolId, today);
          return {
            figures: new Map(
              rows.map((row) => [
                row.id,
                {
                  invoice: {
                    invoice_number: row.invoice_number,
                    invoice_date: row.invoice_date,
                    total_price: row.total_price,
                    discount_type: row.discount_type,
                    discount_value: row.discount_value
                  },
                  student: row.student,
                  computed_status: row.computed_status,
                  payment_methods: [...row.payment_methods].sort()
                }
              ])
            ),
            order: rows.map((row) => row.id)
          };
        },
        async () => {
          // Newest created first, as the invoices themselves sort.
          const created = await fetchAllInvoices<{ id: string; created_at: string }>(schoolId, 'id, created_at');
          created.sort((a, b) => (a.created_at === b.created_at ? (a.id < b.id ? -1 : 1) : a.created_at < b.created_at ? 1 : -1));
          return { figures: await joinedInThePage(today), order: created.map((row) => row.id) };
        }
      );
      expect(answered).toEqual(expected);
      kinds.push(...rows.map((row) => row.computed_status));
      expect(rows.some((row) => row.payment_methods.length > 0)).toBe(true);
    }
    // Between the two days every rule is met, so the comparison covers each.
    expect(new Set(kinds)).toEqual(new Set(['paid', 'pending', 'overdue']));
  }, 120_000);

  it('answers as the list’s head its status counts and its first rows in the order the list opens on', async () => {
    const { fetchInvoiceList, fetchInvoiceListHead } = await import('./invoices');
    const { sortInvoices, tabCounts } = await import('$lib/payments/invoiceList');
    const { todayISO, addDaysISO } = await import('$lib/helpers/dates');
    for (const today of [todayISO(), addDaysISO(todayISO(), 40)]) {
      // The fewest first rows that are not also the list's newest created ones: the head's choice
      // of them is then what is compared, not only their order.
      const list = await fetchInvoiceList(schoolId, today);
      const byDate = sortInvoices(list, 'date').map((row) => row.id);
      const newest = list.map((row) => row.id);
      const rows = byDate.findIndex((_, n) => !newest.slice(0, n + 1).every((id) => byDate.slice(0, n + 1).includes(id))) + 1;
      expect(rows).toBeGreaterThan(0);
      const { answered, expected } = await answeredWhileUnchanged(
        () => fetchInvoiceListHead(schoolId, rows, today),
        async () => {
          const now = await fetchInvoiceList(schoolId, today);
          return { counts: tabCounts(now), rows: sortInvoices(now, 'date').slice(0, rows) };
        }
      );
      expect(answered).toEqual(expected);
      expect(new Set(Object.values(answered.counts)).size).toBeGreaterThan(1);
    }
    const none = await fetchInvoiceListHead(schoolId, 0);
    expect(none.rows).toEqual([]);
  }, 120_000);

  it('sums the month invoiced and collected as the page summed its rows, for this month and months before', async () => {
    const { fetchInvoiceMonthFigures } = await import('./invoices');
    const { fetchAllInvoices, fetchAllPayments } = await import('./payments');
    const { toBani } = await import('$lib/helpers/money');
    const { todayISO, addDaysISO } = await import('$lib/helpers/dates');
    const sums: number[] = [];
    for (const today of [todayISO(), addDaysISO(todayISO(), -31), addDaysISO(todayISO(), -62)]) {
      // The page's former sums: the month's rows read in pages and added in whole bani.
      const former = async () => {
        const { from, to } = monthBounds(today);
        const invoices = await fetchAllInvoices<{ id: string; total_price: number }>(schoolId, 'id, total_price', { from, to });
        const payments = await fetchAllPayments<{ id: string; amount: number }>(schoolId, 'id, amount', { from, to });
        return {
          invoiced: invoices.reduce((sum, row) => sum + toBani(Number(row.total_price)), 0),
          collected: payments.reduce((sum, row) => sum + toBani(Number(row.amount)), 0)
        };
      };
      const { answered, expected } = await answeredWhileUnchanged(async () => {
        const figures = await fetchInvoiceMonthFigures(schoolId, today);
        return { invoiced: toBani(figures.invoiced), collected: toBani(figures.collected) };
      }, former);
      expect(answered).toEqual(expected);
      sums.push(expected.invoiced, expected.collected);
    }
    // The comparison means something only where the demo school has money in the months.
    expect(sums.some((sum) => sum > 0)).toBe(true);
  }, 120_000);

  it('shows another school none of the demo school’s invoices or month figures', async () => {
    const other = await registerSignedInSchool(`Școala Alta ${Date.now().toString(36)}`);
    const asked = await other.client.rpc('invoice_list_rows', { p_school_id: schoolId });
    expect(asked.error).toBeNull();
    expect(asked.data).toEqual([]);
    const figures = await other.client.rpc('invoice_month_figures', { p_school_id: schoolId });
    expect(figures.error).toBeNull();
    expect(figures.data).toEqual({ invoiced: 0, collected: 0 });
    const head = await other.client.rpc('invoice_list_head', { p_school_id: schoolId });
    expect(head.error).toBeNull();
    expect(head.data).toEqual({ counts: { all: 0, pending: 0, paid: 0, overdue: 0 }, rows: [] });
  }, 120_000);
});
