-- Figures for the school's reports.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

-- Money still to come in and instalment counts, from the given day's point of
-- view. Archiving a student takes him off the lists, not his invoices off the
-- school's money.
CREATE OR REPLACE FUNCTION public.get_school_payment_totals(p_school_id uuid, p_today date)
 RETURNS TABLE(outstanding numeric, overdue_outstanding numeric, paid_count integer, pending_count integer, overdue_count integer)
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'public', 'pg_temp'
AS $function$
BEGIN
  PERFORM public.require_plausible_date(p_today, 'p_today');
  IF NOT public.can_access_school(p_school_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Nu aveți acces la această școală.';
  END IF;
  RETURN QUERY
  SELECT coalesce(sum(ps.amount - ps.paid_amount) FILTER (WHERE ps.paid_amount < ps.amount), 0)::numeric,
         coalesce(sum(ps.amount - ps.paid_amount)
                  FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date < coalesce(p_today, public.local_today())), 0)::numeric,
         (count(*) FILTER (WHERE ps.paid_amount >= ps.amount))::integer,
         (count(*) FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date >= coalesce(p_today, public.local_today())))::integer,
         (count(*) FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date < coalesce(p_today, public.local_today())))::integer
    FROM public.payment_schedule ps
    JOIN public.student_invoices si ON si.id = ps.student_invoice_id AND si.deleted_at IS NULL
   WHERE ps.school_id = p_school_id AND ps.deleted_at IS NULL AND ps.status <> 'cancelled';
END
$function$;
