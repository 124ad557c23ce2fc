-- The invoice list is answered by invoice_list_rows (backend/procedures/payments.sql):
-- the whole list in one answer, each invoice's instalments and payments added up
-- once per school. The view it replaces added them up invoice by invoice, and a
-- gateway capping its answers at 1000 rows made the page read it range after range.
DROP VIEW public.invoice_list;
