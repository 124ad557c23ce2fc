// The list's first reads start with the navigation, before the page is drawn, instead of once
// it is being set up; the page takes them over when it loads that school.
import { EarlyRead } from '$lib/session/pageLoad.svelte';
import { fetchInvoiceList, fetchInvoiceMonthFigures } from '$lib/services/invoices';
import { todayISO } from '$lib/helpers/dates';
import type { PageLoad } from './$types';

export const load: PageLoad = () => ({
  listRead: new EarlyRead((schoolId) => fetchInvoiceList(schoolId, todayISO())),
  figuresRead: new EarlyRead((schoolId) => fetchInvoiceMonthFigures(schoolId, todayISO()))
});
