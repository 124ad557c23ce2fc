// The list's first reads start with the navigation, before the page is drawn, instead of once
// it is being set up; the page takes them over when it loads that school. The list's head (its
// counts and first rows) is read beside the whole list, which takes long on a large school.
import { EarlyRead } from '$lib/session/pageLoad.svelte';
import { fetchInvoiceList, fetchInvoiceListHead, fetchInvoiceMonthFigures } from '$lib/services/invoices';
import { FIRST_ROWS } from '$lib/payments/invoiceList';
import { todayISO } from '$lib/helpers/dates';
import type { PageLoad } from './$types';

export const load: PageLoad = () => ({
  headRead: new EarlyRead((schoolId) => fetchInvoiceListHead(schoolId, FIRST_ROWS, todayISO())),
  listRead: new EarlyRead((schoolId) => fetchInvoiceList(schoolId, todayISO())),
  figuresRead: new EarlyRead((schoolId) => fetchInvoiceMonthFigures(schoolId, todayISO()))
});
