-- Invoices, their instalments and the payments recorded against them.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

-- Amounts in the Romanian money format: 12.345,60 RON; something that is not
-- an amount is said so instead of being printed as digits.
CREATE OR REPLACE FUNCTION public.format_ron(p_amount numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_amount IS NULL THEN NULL
              WHEN p_amount = 'NaN' OR p_amount IN ('Infinity', '-Infinity') THEN 'sumă nevalidă'
              ELSE translate(to_char(round(p_amount, 2), 'FM999,999,999,990.00'), ',.', '.,') || ' RON' END
$$;

-- A client creates instalments unpaid; money moves only through record_payment.
CREATE OR REPLACE FUNCTION public.guard_new_installment() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF public.is_client_request() AND (NEW.paid_amount <> 0 OR NEW.paid_date IS NOT NULL OR NEW.status <> 'pending') THEN
    PERFORM public.refuse('Ratele noi se creează neachitate; plățile se înregistrează separat.');
  END IF;
  RETURN NEW;
END
$$;

-- The stored status an instalment that is not cancelled should have today.
CREATE OR REPLACE FUNCTION public.installment_status(p_amount numeric, p_paid numeric, p_due date, p_today date)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_paid >= p_amount THEN 'paid'
              WHEN p_due < p_today THEN 'overdue'
              ELSE 'pending' END
$$;

-- Allocates the school's next invoice number from the invoice settings
-- (prefix and next number), skipping numbers already used; the school row
-- is locked so two allocations never hand out the same number.
CREATE OR REPLACE FUNCTION public.next_invoice_number(p_school_id uuid) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  current_settings jsonb;
  prefix text;
  n bigint;
  candidate text;
BEGIN
  PERFORM public.require_school_access(p_school_id);
  SELECT coalesce(settings, '{}'::jsonb) INTO current_settings
    FROM public.schools WHERE id = p_school_id AND deleted_at IS NULL FOR UPDATE;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  prefix := coalesce(nullif(btrim(current_settings -> 'invoice_settings' ->> 'invoice_prefix'), ''), 'INV');
  n := CASE WHEN (current_settings -> 'invoice_settings' ->> 'next_invoice_number') ~ '^[0-9]{1,15}$'
            THEN greatest((current_settings -> 'invoice_settings' ->> 'next_invoice_number')::bigint, 1)
            ELSE 1 END;
  LOOP
    candidate := prefix || '-' || lpad(n::text, 4, '0');
    EXIT WHEN NOT EXISTS (SELECT 1 FROM public.student_invoices
                           WHERE school_id = p_school_id AND invoice_number = candidate AND deleted_at IS NULL);
    n := n + 1;
  END LOOP;
  UPDATE public.schools
     SET settings = jsonb_set(current_settings, '{invoice_settings}',
           coalesce(current_settings -> 'invoice_settings', '{}'::jsonb) || jsonb_build_object('next_invoice_number', n + 1))
   WHERE id = p_school_id;
  RETURN candidate;
END
$$;

-- An invoice and its instalment plan written together: the number is
-- allocated, the invoice and every instalment inserted and the amounts
-- checked in one transaction, so a refusal anywhere leaves no invoice behind
-- and hands out no number. It runs with the caller's rights: row-level
-- security, the actor stamp, the same-school check and the unpaid-instalment
-- guard apply exactly as to a client's own inserts.
CREATE OR REPLACE FUNCTION public.create_invoice_with_installments(
  p_school_id uuid, p_student_id uuid, p_enrollment_id uuid, p_invoice_date date,
  p_base_price numeric, p_discount_type text, p_discount_value numeric, p_discount_reason text,
  p_total_price numeric, p_payment_preset_id uuid, p_installments jsonb) RETURNS jsonb
LANGUAGE plpgsql SECURITY INVOKER SET search_path = public, pg_temp AS $$
DECLARE
  number text;
  inv public.student_invoices;
  item jsonb;
  position integer := 0;
  amount numeric;
  due date;
  total_bani numeric := 0;
BEGIN
  PERFORM public.require_plausible_date(p_invoice_date, 'p_invoice_date');
  IF NOT public.can_access_school(p_school_id) THEN
    PERFORM public.refuse('Nu aveți acces la această școală.');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.students
                  WHERE id = p_student_id AND school_id = p_school_id AND deleted_at IS NULL) THEN
    PERFORM public.refuse('Cursantul nu a fost găsit.');
  END IF;
  IF p_enrollment_id IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM public.student_enrollments
        WHERE id = p_enrollment_id AND student_id = p_student_id AND deleted_at IS NULL) THEN
    PERFORM public.refuse('Înscrierea nu aparține cursantului.');
  END IF;
  IF p_discount_type IS NOT NULL AND p_discount_type NOT IN ('fixed', 'percent') THEN
    PERFORM public.refuse('Tip de discount invalid.');
  END IF;
  IF p_total_price IS NULL OR p_total_price < 0 OR p_total_price <> round(p_total_price, 2) THEN
    PERFORM public.refuse('Totalul facturii nu este valid.');
  END IF;
  IF p_installments IS NULL OR jsonb_typeof(p_installments) <> 'array' THEN
    PERFORM public.refuse('Planul de plată nu este valid.');
  END IF;
  IF jsonb_array_length(p_installments) = 0 AND p_total_price <> 0 THEN
    PERFORM public.refuse('Factura trebuie să aibă cel puțin o rată.');
  END IF;

  number := public.next_invoice_number(p_school_id);
  IF number IS NULL THEN
    PERFORM public.refuse('Numărul facturii nu a putut fi alocat');
  END IF;

  INSERT INTO public.student_invoices (school_id, student_id, enrollment_id, invoice_number, invoice_date,
                                       base_price, discount_type, discount_value, discount_reason,
                                       total_price, payment_preset_id, created_by)
  VALUES (p_school_id, p_student_id, p_enrollment_id, number, coalesce(p_invoice_date, public.local_today()),
          coalesce(p_base_price, 0), p_discount_type,
          CASE WHEN p_discount_type IS NULL THEN 0 ELSE coalesce(p_discount_value, 0) END,
          CASE WHEN p_discount_type IS NULL THEN NULL ELSE nullif(btrim(coalesce(p_discount_reason, '')), '') END,
          p_total_price, p_payment_preset_id, public.current_app_user_id())
  RETURNING * INTO inv;

  -- Each instalment is checked as it is written; a refusal undoes the invoice
  -- and the number with it.
  FOR item IN SELECT value FROM jsonb_array_elements(p_installments) WITH ORDINALITY ORDER BY ordinality LOOP
    position := position + 1;
    amount := CASE WHEN jsonb_typeof(item -> 'amount') = 'number' THEN (item ->> 'amount')::numeric END;
    IF amount IS NULL OR amount <= 0 THEN
      PERFORM public.refuse(format('Rata %s: suma trebuie să fie mai mare decât 0.', position));
    END IF;
    IF amount <> round(amount, 2) THEN
      PERFORM public.refuse(format('Rata %s: suma poate avea cel mult 2 zecimale.', position));
    END IF;
    IF coalesce(item ->> 'due_date', '') !~ '^\d{4}-\d{2}-\d{2}$' THEN
      PERFORM public.refuse(format('Rata %s: data scadenței nu este validă.', position));
    END IF;
    BEGIN
      due := (item ->> 'due_date')::date;
    EXCEPTION WHEN others THEN
      PERFORM public.refuse(format('Rata %s: data scadenței nu este validă.', position));
    END;
    INSERT INTO public.payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date,
                                         paid_amount, paid_date, status)
    VALUES (p_school_id, inv.id, position, amount, due, 0, NULL, 'pending');
    total_bani := total_bani + amount * 100;
  END LOOP;

  IF total_bani <> p_total_price * 100 THEN
    PERFORM public.refuse('Suma ratelor (' || public.format_ron(total_bani / 100)
                          || ') nu este egală cu totalul facturii (' || public.format_ron(p_total_price) || ').');
  END IF;

  RETURN to_jsonb(inv);
END
$$;

-- Records money received for an invoice and spreads it over the unpaid
-- instalments in due order. The invoice and its instalments are locked
-- first, and the amount is checked against what is outstanding under that
-- lock, so two payments at once can neither overpay nor lose money. The
-- payment date is checked first, like every date argument.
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
  IF p_amount IS NULL OR p_amount = 'NaN' OR p_amount IN ('Infinity', '-Infinity') THEN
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
           status = public.installment_status(amount, paid_amount + take, due_date, public.local_today()),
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

-- Voids a payment: the payment stays in the history, and exactly the
-- amounts it gave each instalment are taken back.
CREATE OR REPLACE FUNCTION public.void_payment(p_payment_id uuid, p_reason text) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  p public.payments;
  a record;
BEGIN
  SELECT * INTO p FROM public.payments WHERE id = p_payment_id AND deleted_at IS NULL;
  IF NOT FOUND OR NOT public.can_access_school(p.school_id) THEN
    PERFORM public.refuse('Plata nu a fost găsită.');
  END IF;
  IF coalesce(btrim(p_reason), '') = '' THEN
    PERFORM public.refuse('Motivul anulării este obligatoriu.');
  END IF;
  -- Same lock order as record_payment: invoice, instalments, then the payment.
  PERFORM 1 FROM public.student_invoices WHERE id = p.student_invoice_id FOR UPDATE;
  PERFORM 1 FROM public.payment_schedule
    WHERE student_invoice_id = p.student_invoice_id ORDER BY id FOR UPDATE;
  SELECT * INTO p FROM public.payments WHERE id = p_payment_id FOR UPDATE;
  IF p.voided_at IS NOT NULL THEN
    PERFORM public.refuse('Plata a fost deja anulată.');
  END IF;

  FOR a IN SELECT * FROM public.payment_allocations WHERE payment_id = p.id LOOP
    UPDATE public.payment_schedule
       SET paid_amount = paid_amount - a.amount,
           paid_date = CASE WHEN paid_amount - a.amount >= amount THEN paid_date END,
           status = CASE WHEN status = 'cancelled' THEN 'cancelled'
                         ELSE public.installment_status(amount, paid_amount - a.amount, due_date, public.local_today()) END
     WHERE id = a.payment_schedule_id;
  END LOOP;

  UPDATE public.payments
     SET voided_at = now(), void_reason = btrim(p_reason), voided_by = public.current_app_user_id()
   WHERE id = p.id;
  RETURN jsonb_build_object('success', true, 'payment_id', p.id);
END
$$;

-- Brings the school's stored instalment statuses up to date with today.
-- Every write stores the status of its moment, so the passing of days is the
-- only change left: a pending instalment whose due date went by. Only those
-- are visited and written (through the pending index); a second refresh on
-- the same day writes nothing.
CREATE OR REPLACE FUNCTION public.refresh_payment_schedule_statuses(p_school_id uuid) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  changed integer;
BEGIN
  PERFORM public.require_school_access(p_school_id);
  UPDATE public.payment_schedule
     SET status = public.installment_status(amount, paid_amount, due_date, public.local_today())
   WHERE school_id = p_school_id AND deleted_at IS NULL AND status = 'pending'
     AND due_date < public.local_today()
     AND status <> public.installment_status(amount, paid_amount, due_date, public.local_today());
  GET DIAGNOSTICS changed = ROW_COUNT;
  RETURN changed;
END
$$;

-- ---------------------------------------------------------------------------
-- The live instalments of a live invoice add up exactly to its total at the
-- end of every transaction, however they were written: the procedures write
-- the invoice and its plan together, and a client's extra instalment (or an
-- invoice without its plan) is undone at commit.
CREATE OR REPLACE FUNCTION public.check_invoice_installments_sum() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  invoice_ids uuid[];
  invoice_id uuid;
  total numeric;
  scheduled numeric;
BEGIN
  IF TG_TABLE_NAME = 'student_invoices' THEN
    invoice_ids := ARRAY[NEW.id];
  ELSIF TG_OP = 'INSERT' THEN
    invoice_ids := ARRAY[NEW.student_invoice_id];
  ELSIF TG_OP = 'DELETE' THEN
    invoice_ids := ARRAY[OLD.student_invoice_id];
  ELSE
    invoice_ids := ARRAY[NEW.student_invoice_id, OLD.student_invoice_id];
  END IF;
  FOREACH invoice_id IN ARRAY invoice_ids LOOP
    SELECT i.total_price INTO total FROM public.student_invoices i
     WHERE i.id = invoice_id AND i.deleted_at IS NULL;
    CONTINUE WHEN NOT FOUND;
    SELECT coalesce(sum(s.amount), 0) INTO scheduled FROM public.payment_schedule s
     WHERE s.student_invoice_id = invoice_id AND s.deleted_at IS NULL;
    IF scheduled <> total THEN
      PERFORM public.refuse('Suma ratelor (' || public.format_ron(scheduled)
                            || ') nu este egală cu totalul facturii (' || public.format_ron(total) || ').');
    END IF;
  END LOOP;
  RETURN NULL;
END
$$;

-- What the invoice list shows of an invoice's instalments and payments, kept in
-- student_invoice_totals: the sum paid on its live instalments, the unpaid part
-- of its cancelled ones, the oldest due date of a live instalment neither paid
-- nor cancelled with something left to pay, and the distinct methods (in
-- alphabetical order) of the valid payments booked to its live instalments.
-- Worked out afresh for the given invoices from their rows, whoever wrote them.
-- Each row is created, then locked in one order, before the sums are taken by a
-- statement of their own: a writer of the same invoice in another transaction
-- is waited for, and the sums then see what it committed, so two writers at
-- once cannot leave a row that misses the other's work.
CREATE OR REPLACE FUNCTION public.refresh_student_invoice_totals(p_invoice_ids uuid[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF coalesce(cardinality(p_invoice_ids), 0) = 0 THEN
    RETURN;
  END IF;
  INSERT INTO public.student_invoice_totals (student_invoice_id, school_id)
  SELECT i.id, i.school_id FROM public.student_invoices i WHERE i.id = ANY (p_invoice_ids) ORDER BY i.id
  ON CONFLICT (student_invoice_id) DO NOTHING;
  PERFORM 1 FROM public.student_invoice_totals
    WHERE student_invoice_id = ANY (p_invoice_ids) ORDER BY student_invoice_id FOR UPDATE;
  UPDATE public.student_invoice_totals t
     SET paid = coalesce(pl.paid, 0),
         cancelled_unpaid = coalesce(pl.cancelled_unpaid, 0),
         oldest_unpaid_due = pl.oldest_unpaid_due,
         payment_methods = coalesce(m.payment_methods, '{}')
    FROM unnest(p_invoice_ids) AS changed (id)
    CROSS JOIN LATERAL (
      SELECT sum(ps.paid_amount) AS paid,
             sum(ps.amount - ps.paid_amount) FILTER (WHERE ps.status = 'cancelled') AS cancelled_unpaid,
             min(ps.due_date) FILTER (WHERE ps.status NOT IN ('paid', 'cancelled') AND ps.paid_amount < ps.amount) AS oldest_unpaid_due
        FROM public.payment_schedule ps
       WHERE ps.student_invoice_id = changed.id AND ps.deleted_at IS NULL) pl
    CROSS JOIN LATERAL (
      SELECT array_agg(DISTINCT p.payment_method ORDER BY p.payment_method) AS payment_methods
        FROM public.payment_schedule ps
        JOIN public.payments p ON p.payment_schedule_id = ps.id
       WHERE ps.student_invoice_id = changed.id AND ps.deleted_at IS NULL
         AND p.deleted_at IS NULL AND p.voided_at IS NULL) m
   WHERE t.student_invoice_id = changed.id;
END
$$;

REVOKE ALL ON FUNCTION public.refresh_student_invoice_totals(uuid[]) FROM PUBLIC;

-- After each statement that wrote instalments or payments: the invoices whose
-- rows it changed (before and after the change: an instalment or a payment may
-- move) are worked out again. A payment counts for the invoice of the
-- instalment it is booked to.
CREATE OR REPLACE FUNCTION public.keep_student_invoice_totals() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  invoice_ids uuid[];
BEGIN
  IF TG_TABLE_NAME = 'payment_schedule' THEN
    IF TG_OP = 'INSERT' THEN
      SELECT array_agg(DISTINCT student_invoice_id) INTO invoice_ids FROM new_rows;
    ELSIF TG_OP = 'DELETE' THEN
      SELECT array_agg(DISTINCT student_invoice_id) INTO invoice_ids FROM old_rows;
    ELSE
      SELECT array_agg(DISTINCT id) INTO invoice_ids
        FROM (SELECT student_invoice_id FROM new_rows UNION SELECT student_invoice_id FROM old_rows) AS touched (id);
    END IF;
  ELSIF TG_OP = 'INSERT' THEN
    SELECT array_agg(DISTINCT touched.id) INTO invoice_ids
      FROM new_rows p LEFT JOIN public.payment_schedule ps ON ps.id = p.payment_schedule_id,
           LATERAL (VALUES (p.student_invoice_id), (ps.student_invoice_id)) AS touched (id)
     WHERE touched.id IS NOT NULL;
  ELSIF TG_OP = 'DELETE' THEN
    SELECT array_agg(DISTINCT touched.id) INTO invoice_ids
      FROM old_rows p LEFT JOIN public.payment_schedule ps ON ps.id = p.payment_schedule_id,
           LATERAL (VALUES (p.student_invoice_id), (ps.student_invoice_id)) AS touched (id)
     WHERE touched.id IS NOT NULL;
  ELSE
    SELECT array_agg(DISTINCT touched.id) INTO invoice_ids
      FROM (SELECT student_invoice_id, payment_schedule_id FROM new_rows
            UNION ALL SELECT student_invoice_id, payment_schedule_id FROM old_rows) AS p
      LEFT JOIN public.payment_schedule ps ON ps.id = p.payment_schedule_id,
           LATERAL (VALUES (p.student_invoice_id), (ps.student_invoice_id)) AS touched (id)
     WHERE touched.id IS NOT NULL;
  END IF;
  PERFORM public.refresh_student_invoice_totals(invoice_ids);
  RETURN NULL;
END
$$;

REVOKE ALL ON FUNCTION public.keep_student_invoice_totals() FROM PUBLIC;

-- Every live invoice of the school with what the invoice list shows of it, for
-- the list and its head below. It runs with the caller's rights: the row rules
-- of each table read decide what a user sees (a student he may not read leaves
-- the invoice without its student). What each invoice's instalments and
-- payments add up to is read from student_invoice_totals, kept up to date by the
-- triggers above, not added up over the whole school on every reading. It sets
-- no search path (every name is qualified), so that the planner can merge it
-- into the query of its caller: the head then builds only the rows it answers.
--
-- `entry` is an array of the invoice's values in this order, not an object:
-- thousands of rows would otherwise repeat every name, twice the bytes to send
-- and parse.
--   [id, invoice_number, invoice_date, total_price, discount_type, discount_value,
--    student ([first_name, last_name, cnp], or null), computed_status, payment_methods]
--
-- The status: nothing left to pay (the total less what was paid and less the
-- unpaid part of cancelled instalments) "paid", an invoice of 0 lei too; else
-- "overdue" when an unpaid part of an instalment neither paid nor cancelled fell
-- due before today, else "pending" (no live instalments: "pending"). Today is
-- the user's calendar day, given by the page (the server's clock may keep
-- another time zone); without it, Bucharest's.
CREATE OR REPLACE FUNCTION public.invoice_list_entries(p_school_id uuid, p_today date)
 RETURNS TABLE (id uuid, invoice_date date, created_at timestamptz, computed_status text, entry json)
 LANGUAGE sql
 STABLE SECURITY INVOKER
AS $function$
  SELECT i.id, i.invoice_date, i.created_at, status.computed,
         json_build_array(
           i.id, i.invoice_number, i.invoice_date, i.total_price, i.discount_type, i.discount_value,
           CASE WHEN s.id IS NOT NULL THEN json_build_array(s.first_name, s.last_name, s.cnp) END,
           status.computed,
           coalesce(t.payment_methods, '{}'))
    FROM public.student_invoices i
    LEFT JOIN public.students s ON s.id = i.student_id
    LEFT JOIN public.student_invoice_totals t ON t.student_invoice_id = i.id
    CROSS JOIN LATERAL (
      SELECT CASE WHEN coalesce(i.total_price, 0) - coalesce(t.paid, 0) - coalesce(t.cancelled_unpaid, 0) <= 0 THEN 'paid'
                  WHEN t.oldest_unpaid_due < coalesce(p_today, public.local_today()) THEN 'overdue'
                  ELSE 'pending' END) AS status (computed)
   WHERE i.school_id = p_school_id AND i.deleted_at IS NULL
$function$;

REVOKE EXECUTE ON FUNCTION public.invoice_list_entries(uuid, date) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.invoice_list_entries(uuid, date) TO authenticated, service_role;

-- The invoice list in one answer: every invoice's entry, newest created first,
-- as one JSON array, so that a gateway which answers at most 1000 rows a
-- request still answers the whole list at once.
CREATE OR REPLACE FUNCTION public.invoice_list_rows(p_school_id uuid, p_today date DEFAULT NULL)
 RETURNS json
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT coalesce(json_agg(e.entry ORDER BY e.created_at DESC, e.id), '[]')
    FROM public.invoice_list_entries(p_school_id, p_today) e
$function$;

REVOKE EXECUTE ON FUNCTION public.invoice_list_rows(uuid, date) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.invoice_list_rows(uuid, date) TO authenticated, service_role;

-- What the invoice list shows first, read beside the whole list and answered
-- long before it on a large school: how many invoices each status counts, and
-- the entries of the first `p_rows` invoices as the list first sorts them
-- (newest invoice date first; one date, newest created first). One JSON object:
--   {"counts": {"all": n, "pending": n, "paid": n, "overdue": n}, "rows": [entry, ...]}
CREATE OR REPLACE FUNCTION public.invoice_list_head(p_school_id uuid, p_today date DEFAULT NULL, p_rows integer DEFAULT 50)
 RETURNS json
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT json_build_object(
    'counts', (SELECT json_build_object('all', count(*),
                                        'pending', count(*) FILTER (WHERE e.computed_status = 'pending'),
                                        'paid', count(*) FILTER (WHERE e.computed_status = 'paid'),
                                        'overdue', count(*) FILTER (WHERE e.computed_status = 'overdue'))
                 FROM public.invoice_list_entries(p_school_id, p_today) e),
    'rows', (SELECT coalesce(json_agg(e.entry ORDER BY e.invoice_date DESC, e.created_at DESC, e.id), '[]')
               FROM public.invoice_list_entries(p_school_id, p_today) e
              -- The first invoices are picked from the invoices alone; only theirs are built.
              WHERE e.id IN (SELECT i.id FROM public.student_invoices i
                              WHERE i.school_id = p_school_id AND i.deleted_at IS NULL
                              ORDER BY i.invoice_date DESC, i.created_at DESC, i.id
                              LIMIT greatest(p_rows, 0))))
$function$;

REVOKE EXECUTE ON FUNCTION public.invoice_list_head(uuid, date, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.invoice_list_head(uuid, date, integer) TO authenticated, service_role;

-- The two month figures beside the invoice list: what the school invoiced (the
-- totals of its live invoices dated in the month) and what it collected (its
-- live payments not voided, dated in the month), summed exactly in lei. The
-- month is that of the user's calendar day, given by the page; without it,
-- Bucharest's. It runs with the caller's rights: the row rules decide which
-- invoices and payments count, as they decide which rows the list shows.
CREATE OR REPLACE FUNCTION public.invoice_month_figures(p_school_id uuid, p_today date DEFAULT NULL)
 RETURNS json
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH month AS (
    SELECT date_trunc('month', coalesce(p_today, public.local_today()))::date AS first_day
  ), bounds AS (
    SELECT first_day, (first_day + interval '1 month')::date AS next_first_day FROM month
  )
  SELECT json_build_object(
           'invoiced', (SELECT coalesce(sum(i.total_price), 0)
                          FROM public.student_invoices i, bounds b
                         WHERE i.school_id = p_school_id AND i.deleted_at IS NULL
                           AND i.invoice_date >= b.first_day AND i.invoice_date < b.next_first_day),
           'collected', (SELECT coalesce(sum(p.amount), 0)
                           FROM public.payments p, bounds b
                          WHERE p.school_id = p_school_id AND p.deleted_at IS NULL AND p.voided_at IS NULL
                            AND p.payment_date >= b.first_day AND p.payment_date < b.next_first_day))
$function$;

REVOKE EXECUTE ON FUNCTION public.invoice_month_figures(uuid, date) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.invoice_month_figures(uuid, date) TO authenticated, service_role;
