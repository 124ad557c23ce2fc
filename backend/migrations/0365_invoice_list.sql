-- The invoice list, one row per invoice with what the list shows, added up by
-- the database instead of by the page from every instalment and payment.
-- It runs with the caller's rights (security_invoker): the row rules of each
-- table read decide what a user sees, exactly as reading the tables directly.
--
-- The list's status rule: nothing left to pay (the total less what was paid
-- and less the unpaid part of cancelled instalments) "paid", an invoice of
-- 0 lei too; no live instalments "pending"; an unpaid part of an instalment neither paid nor
-- cancelled due before today "overdue"; else "pending". settled_status answers
-- "paid" or "pending", and overdue_from the oldest due date of an unpaid part
-- (none for a paid invoice): the list is "overdue" when that day is before the
-- user's today. Today is the user's calendar day, not the server's clock,
-- which may keep another time zone. payment_methods are the distinct methods
-- of the valid payments booked to the invoice's live instalments.
CREATE VIEW public.invoice_list WITH (security_invoker = true) AS
SELECT i.id, i.school_id, i.student_id, i.enrollment_id, i.invoice_number, i.invoice_date, i.base_price,
       i.discount_type, i.discount_value, i.discount_reason, i.total_price, i.payment_preset_id, i.created_at,
       i.deleted_at,
       CASE WHEN s.id IS NOT NULL THEN
         jsonb_build_object('id', s.id, 'first_name', s.first_name, 'last_name', s.last_name, 'cnp', s.cnp) END AS student,
       CASE WHEN pp.id IS NOT NULL THEN jsonb_build_object('id', pp.id, 'name', pp.name) END AS payment_preset,
       CASE WHEN coalesce(i.total_price, 0) - plan.paid - plan.cancelled_unpaid <= 0
            THEN 'paid' ELSE 'pending' END AS settled_status,
       CASE WHEN coalesce(i.total_price, 0) - plan.paid - plan.cancelled_unpaid > 0
            THEN plan.oldest_unpaid_due END AS overdue_from,
       plan.paid AS paid_total,
       methods.payment_methods
  FROM public.student_invoices i
  LEFT JOIN public.students s ON s.id = i.student_id
  LEFT JOIN public.payment_presets pp ON pp.id = i.payment_preset_id
 CROSS JOIN LATERAL (
       SELECT count(*) AS installments,
              coalesce(sum(ps.paid_amount), 0) AS paid,
              coalesce(sum(ps.amount - ps.paid_amount) FILTER (WHERE ps.status = 'cancelled'), 0) AS cancelled_unpaid,
              min(ps.due_date) FILTER (WHERE ps.status NOT IN ('paid', 'cancelled')
                                             AND ps.paid_amount < ps.amount) AS oldest_unpaid_due
         FROM public.payment_schedule ps
        WHERE ps.student_invoice_id = i.id AND ps.school_id = i.school_id AND ps.deleted_at IS NULL) plan
 CROSS JOIN LATERAL (
       SELECT coalesce(array_agg(DISTINCT p.payment_method ORDER BY p.payment_method), '{}') AS payment_methods
         FROM public.payment_schedule ps
         JOIN public.payments p ON p.payment_schedule_id = ps.id
        WHERE ps.student_invoice_id = i.id AND ps.school_id = i.school_id AND ps.deleted_at IS NULL
          AND p.school_id = i.school_id AND p.deleted_at IS NULL AND p.voided_at IS NULL) methods;

GRANT SELECT ON public.invoice_list TO authenticated;
