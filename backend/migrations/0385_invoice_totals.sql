-- What the invoice list shows of each invoice's instalments and payments (what
-- was paid, what was cancelled unpaid, the oldest unpaid due date and the
-- methods of its valid payments), kept beside the invoice instead of added up
-- afresh over every instalment and payment of the school on each reading of
-- the list. Triggers on the instalments and the payments work an invoice's
-- row out again after every statement that touches it
-- (refresh_student_invoice_totals in backend/procedures/payments.sql).
CREATE TABLE public.student_invoice_totals (
  student_invoice_id uuid PRIMARY KEY
    CONSTRAINT student_invoice_totals_student_invoice_id_fkey REFERENCES public.student_invoices (id) ON DELETE CASCADE,
  school_id uuid NOT NULL CONSTRAINT student_invoice_totals_school_id_fkey REFERENCES public.schools (id),
  paid numeric(12, 2) NOT NULL DEFAULT 0,
  cancelled_unpaid numeric(12, 2) NOT NULL DEFAULT 0,
  oldest_unpaid_due date,
  payment_methods text[] NOT NULL DEFAULT '{}'
);
CREATE INDEX student_invoice_totals_school_id_idx ON public.student_invoice_totals (school_id);
ALTER TABLE public.student_invoice_totals ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.student_invoice_totals FROM PUBLIC, anon, authenticated;
-- Read like the invoices themselves; written only by the triggers' procedure.
GRANT SELECT ON public.student_invoice_totals TO authenticated;
GRANT ALL ON public.student_invoice_totals TO service_role;
CREATE POLICY student_invoice_totals_select ON public.student_invoice_totals FOR SELECT TO authenticated
  USING (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));

-- The rows of the invoices that exist now, worked out as the list worked them
-- out until this migration.
INSERT INTO public.student_invoice_totals (student_invoice_id, school_id, paid, cancelled_unpaid, oldest_unpaid_due, payment_methods)
SELECT i.id, i.school_id, coalesce(pl.paid, 0), coalesce(pl.cancelled_unpaid, 0), pl.oldest_unpaid_due,
       coalesce(m.payment_methods, '{}')
  FROM public.student_invoices i
  LEFT JOIN (SELECT ps.student_invoice_id,
                    sum(ps.paid_amount) AS paid,
                    sum(ps.amount - ps.paid_amount) FILTER (WHERE ps.status = 'cancelled') AS cancelled_unpaid,
                    min(ps.due_date) FILTER (WHERE ps.status NOT IN ('paid', 'cancelled') AND ps.paid_amount < ps.amount) AS oldest_unpaid_due
               FROM public.payment_schedule ps
              WHERE ps.deleted_at IS NULL
              GROUP BY ps.student_invoice_id) pl ON pl.student_invoice_id = i.id
  LEFT JOIN (SELECT ps.student_invoice_id, array_agg(DISTINCT p.payment_method ORDER BY p.payment_method) AS payment_methods
               FROM public.payment_schedule ps
               JOIN public.payments p ON p.payment_schedule_id = ps.id
              WHERE ps.deleted_at IS NULL AND p.deleted_at IS NULL AND p.voided_at IS NULL
              GROUP BY ps.student_invoice_id) m ON m.student_invoice_id = i.id;

-- The guards of every table of a school (plausible dates, an invoice of the same
-- school), created after the step above: their functions may still be stand-ins
-- while migrations run, and the rows it copies were checked where they came from.
CREATE TRIGGER _plausible_dates BEFORE INSERT OR UPDATE ON public.student_invoice_totals
  FOR EACH ROW EXECUTE FUNCTION public.check_plausible_dates();
CREATE TRIGGER student_invoice_totals_same_school BEFORE INSERT OR UPDATE ON public.student_invoice_totals
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school();

CREATE FUNCTION public.keep_student_invoice_totals() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
REVOKE ALL ON FUNCTION public.keep_student_invoice_totals() FROM PUBLIC;

-- After each statement, with the rows it changed (a trigger with those may
-- fire on one kind of change only, hence three per table).
CREATE TRIGGER payment_schedule_totals_insert AFTER INSERT ON public.payment_schedule
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION public.keep_student_invoice_totals();
CREATE TRIGGER payment_schedule_totals_update AFTER UPDATE ON public.payment_schedule
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION public.keep_student_invoice_totals();
CREATE TRIGGER payment_schedule_totals_delete AFTER DELETE ON public.payment_schedule
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION public.keep_student_invoice_totals();
CREATE TRIGGER payments_totals_insert AFTER INSERT ON public.payments
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION public.keep_student_invoice_totals();
CREATE TRIGGER payments_totals_update AFTER UPDATE ON public.payments
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION public.keep_student_invoice_totals();
CREATE TRIGGER payments_totals_delete AFTER DELETE ON public.payments
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION public.keep_student_invoice_totals();
