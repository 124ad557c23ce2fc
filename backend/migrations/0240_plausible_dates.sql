-- Dates a school records lie between 1900 and 2100: no infinities, no dates
-- from antiquity or the far future. A date outside that range is refused with
-- SQLSTATE 22023 and a Romanian message the web interface shows as it is.
-- Every date and timestamp column of the public schema is checked by one
-- trigger that reads the table's columns from the catalogue, so a column
-- added later is covered too; the procedures check their date arguments
-- before anything else. Values already stored are checked again only when
-- they change.

CREATE FUNCTION public.require_plausible_date(p_value date, p_what text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  -- 'infinity' and '-infinity' compare beyond every finite date.
  IF p_value < DATE '1900-01-01' OR p_value > DATE '2100-12-31' THEN
    RAISE EXCEPTION USING ERRCODE = '22023',
      MESSAGE = 'Data nu este validă: trebuie să fie între 01.01.1900 și 31.12.2100.',
      DETAIL = p_what;
  END IF;
END
$$;
REVOKE EXECUTE ON FUNCTION public.require_plausible_date(date, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.require_plausible_date(date, text) TO authenticated, service_role;

CREATE FUNCTION public.check_plausible_dates() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  new_row jsonb := to_jsonb(NEW);
  old_row jsonb := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) END;
  col record;
  value text;
BEGIN
  FOR col IN
    SELECT a.attname::text AS name, a.atttypid = 'date'::regtype AS is_date FROM pg_attribute a
     WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped
       AND a.atttypid IN ('date'::regtype, 'timestamp'::regtype, 'timestamptz'::regtype)
  LOOP
    value := new_row ->> col.name;
    CONTINUE WHEN value IS NULL OR value IS NOT DISTINCT FROM old_row ->> col.name;
    -- The JSON text of a date or timestamp reads back exactly (BC and infinities included).
    PERFORM public.require_plausible_date(CASE WHEN col.is_date THEN value::date ELSE value::timestamptz::date END,
                                          TG_TABLE_NAME || '.' || col.name);
  END LOOP;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION public.check_plausible_dates() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.check_plausible_dates() TO authenticated, service_role;

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN
    SELECT DISTINCT c.oid::regclass AS tbl
      FROM pg_class c
      JOIN pg_namespace n ON n.oid = c.relnamespace
      JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
     WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')
       AND a.atttypid IN ('date'::regtype, 'timestamp'::regtype, 'timestamptz'::regtype)
  LOOP
    -- BEFORE triggers fire in name order: the leading underscore puts this one
    -- ahead of the table's own rules, which should not reason about such a date.
    EXECUTE format('CREATE TRIGGER _plausible_dates BEFORE INSERT OR UPDATE ON %s FOR EACH ROW EXECUTE FUNCTION public.check_plausible_dates()',
                   t.tbl);
  END LOOP;
END
$$;

-- The procedures that take a date check it first.
CREATE OR REPLACE FUNCTION public.record_payment(p_school_id uuid, p_invoice_id uuid, p_amount numeric, p_payment_date date, p_method text, p_receipt_number text, p_notes text, p_created_by uuid DEFAULT NULL::uuid)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO 'public', 'pg_temp'
AS $function$
DECLARE
  inv public.student_invoices;
  outstanding numeric(12, 2);
  remaining numeric(12, 2);
  take numeric(12, 2);
  receipt text := nullif(btrim(coalesce(p_receipt_number, '')), '');
  actor uuid := public.current_app_user_id();
  new_payment uuid;
  first_schedule uuid;
  allocations jsonb := '[]'::jsonb;
  r public.payment_schedule;
BEGIN
  PERFORM public.require_plausible_date(p_payment_date, 'p_payment_date');
  -- The actor is the caller, whatever p_created_by says.
  PERFORM public.require_school_access(p_school_id);
  SELECT * INTO inv FROM public.student_invoices
   WHERE id = p_invoice_id AND school_id = p_school_id AND deleted_at IS NULL
   FOR UPDATE;
  IF NOT FOUND THEN
    PERFORM public.refuse('Factura nu a fost găsită sau nu aparține școlii selectate');
  END IF;
  IF p_amount IS NULL THEN
    PERFORM public.refuse('Introduceți o sumă validă');
  END IF;
  IF p_amount <= 0 THEN
    PERFORM public.refuse('Suma trebuie să fie mai mare decât 0');
  END IF;
  IF p_amount <> round(p_amount, 2) THEN
    PERFORM public.refuse('Suma poate avea cel mult 2 zecimale');
  END IF;
  IF p_payment_date IS NULL THEN
    PERFORM public.refuse('Data plății este obligatorie');
  END IF;
  IF p_method IS NULL OR p_method NOT IN ('cash', 'card', 'transfer', 'other') THEN
    PERFORM public.refuse('Metodă de plată invalidă');
  END IF;
  IF length(receipt) > 50 THEN
    PERFORM public.refuse('Numărul chitanței poate avea cel mult 50 de caractere');
  END IF;

  PERFORM 1 FROM public.payment_schedule
    WHERE student_invoice_id = inv.id AND deleted_at IS NULL ORDER BY id FOR UPDATE;
  SELECT coalesce(sum(amount - paid_amount), 0) INTO outstanding
    FROM public.payment_schedule
   WHERE student_invoice_id = inv.id AND deleted_at IS NULL
     AND status <> 'cancelled' AND paid_amount < amount;
  IF p_amount > outstanding THEN
    PERFORM public.refuse('Suma depășește totalul restant cu ' || public.format_ron(p_amount - outstanding));
  END IF;

  -- A receipt number of a valid payment is a plain duplicate; one kept by a
  -- voided payment is left to the constraint, whose name says so.
  IF receipt IS NOT NULL AND EXISTS (SELECT 1 FROM public.payments
       WHERE school_id = p_school_id AND receipt_number = receipt AND voided_at IS NULL) THEN
    RAISE EXCEPTION USING ERRCODE = '23505', HINT = 'duplicate_receipt_number',
      MESSAGE = 'Numărul de chitanță există deja';
  END IF;

  INSERT INTO public.payments (school_id, student_id, student_invoice_id, amount, payment_date,
                               payment_method, receipt_number, notes, created_by)
  VALUES (p_school_id, inv.student_id, inv.id, p_amount, p_payment_date, p_method, receipt,
          nullif(btrim(coalesce(p_notes, '')), ''), actor)
  RETURNING id INTO new_payment;

  remaining := p_amount;
  FOR r IN
    SELECT * FROM public.payment_schedule
     WHERE student_invoice_id = inv.id AND deleted_at IS NULL
       AND status <> 'cancelled' AND paid_amount < amount
     ORDER BY due_date, installment_number, id
  LOOP
    EXIT WHEN remaining <= 0;
    take := least(remaining, r.amount - r.paid_amount);
    UPDATE public.payment_schedule
       SET paid_amount = paid_amount + take,
           status = public.installment_status(amount, paid_amount + take, due_date, current_date),
           paid_date = CASE WHEN paid_amount + take >= amount THEN p_payment_date END
     WHERE id = r.id;
    INSERT INTO public.payment_allocations (school_id, payment_id, payment_schedule_id, amount)
    VALUES (p_school_id, new_payment, r.id, take);
    allocations := allocations || jsonb_build_object('payment_schedule_id', r.id,
                                                     'installment_number', r.installment_number,
                                                     'amount', take);
    first_schedule := coalesce(first_schedule, r.id);
    remaining := remaining - take;
  END LOOP;

  UPDATE public.payments SET payment_schedule_id = first_schedule WHERE id = new_payment;
  RETURN jsonb_build_object('success', true, 'payment_id', new_payment, 'allocations', allocations,
                            'outstanding', outstanding - p_amount);
END
$function$;

CREATE OR REPLACE FUNCTION public.withdraw_enrollment(p_enrollment_id uuid, p_withdrawn_on date, p_reason text)
 RETURNS jsonb
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO 'public', 'pg_temp'
AS $function$
DECLARE
  e public.student_enrollments;
  cancelled numeric(12, 2) := 0;
  touched jsonb := '[]'::jsonb;
  r record;
BEGIN
  PERFORM public.require_plausible_date(p_withdrawn_on, 'p_withdrawn_on');
  SELECT * INTO e FROM public.student_enrollments WHERE id = p_enrollment_id AND deleted_at IS NULL FOR UPDATE;
  IF NOT FOUND OR NOT public.can_access_school(e.school_id) THEN
    PERFORM public.refuse('Înscrierea nu a fost găsită.');
  END IF;
  IF e.status = 'withdrawn' THEN
    PERFORM public.refuse('Înscrierea este deja retrasă.');
  END IF;
  IF coalesce(btrim(p_reason), '') = '' THEN
    PERFORM public.refuse('Motivul retragerii este obligatoriu.');
  END IF;
  IF length(btrim(p_reason)) > 500 THEN
    PERFORM public.refuse('Motivul retragerii este prea lung.');
  END IF;
  IF p_withdrawn_on IS NULL OR p_withdrawn_on > current_date THEN
    PERFORM public.refuse('Data retragerii nu poate fi în viitor.');
  END IF;

  -- Same lock order as record_payment: invoices, then their instalments.
  PERFORM 1 FROM public.student_invoices
    WHERE enrollment_id = e.id AND deleted_at IS NULL ORDER BY id FOR UPDATE;
  FOR r IN
    SELECT ps.* FROM public.payment_schedule ps
      JOIN public.student_invoices si ON si.id = ps.student_invoice_id
     WHERE si.enrollment_id = e.id AND si.deleted_at IS NULL AND ps.deleted_at IS NULL
       AND ps.status <> 'cancelled' AND ps.paid_amount < ps.amount
     ORDER BY ps.id
     FOR UPDATE OF ps
  LOOP
    cancelled := cancelled + (r.amount - r.paid_amount);
    touched := touched || jsonb_build_object('id', r.id, 'status', r.status);
    UPDATE public.payment_schedule SET status = 'cancelled' WHERE id = r.id;
  END LOOP;

  UPDATE public.student_enrollments
     SET status = 'withdrawn', withdrawn_on = p_withdrawn_on, withdrawal_reason = btrim(p_reason),
         withdrawal_snapshot = jsonb_build_object(
           'status', e.status, 'withdrawn_at', now(), 'cancelled_total', cancelled,
           'installments', touched),
         updated_by = coalesce(public.current_app_user_id(), updated_by)
   WHERE id = e.id;
  RETURN jsonb_build_object('cancelled_total', cancelled);
END
$function$;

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
                  FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date < coalesce(p_today, current_date)), 0)::numeric,
         (count(*) FILTER (WHERE ps.paid_amount >= ps.amount))::integer,
         (count(*) FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date >= coalesce(p_today, current_date)))::integer,
         (count(*) FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date < coalesce(p_today, current_date)))::integer
    FROM public.payment_schedule ps
    JOIN public.student_invoices si ON si.id = ps.student_invoice_id AND si.deleted_at IS NULL
    JOIN public.students st ON st.id = si.student_id AND st.deleted_at IS NULL
   WHERE ps.school_id = p_school_id AND ps.deleted_at IS NULL AND ps.status <> 'cancelled';
END
$function$;
