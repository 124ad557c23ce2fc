-- Invoices, their instalments, payments and how each payment was spread
-- over the instalments. Clients insert invoices and instalments; paid
-- amounts, instalment statuses and payments change only through the
-- procedures below.

CREATE TABLE public.student_invoices (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT student_invoices_school_id_fkey REFERENCES public.schools (id),
  student_id uuid NOT NULL CONSTRAINT student_invoices_student_id_fkey REFERENCES public.students (id),
  enrollment_id uuid CONSTRAINT student_invoices_enrollment_id_fkey REFERENCES public.student_enrollments (id),
  invoice_number text NOT NULL,
  invoice_date date NOT NULL DEFAULT current_date,
  base_price numeric(12, 2) NOT NULL DEFAULT 0 CONSTRAINT student_invoices_base_price_check CHECK (base_price >= 0),
  -- "percentage" is how an earlier version wrote "percent"; it is read as "percent".
  discount_type text CONSTRAINT student_invoices_discount_type_check
    CHECK (discount_type IS NULL OR discount_type IN ('fixed', 'percent', 'percentage')),
  discount_value numeric(12, 2) NOT NULL DEFAULT 0 CONSTRAINT student_invoices_discount_value_check CHECK (discount_value >= 0),
  discount_reason text,
  total_price numeric(12, 2) NOT NULL CONSTRAINT student_invoices_total_price_check CHECK (total_price >= 0),
  payment_preset_id uuid CONSTRAINT student_invoices_payment_preset_id_fkey REFERENCES public.payment_presets (id),
  created_by uuid CONSTRAINT student_invoices_created_by_fkey REFERENCES public.users (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE UNIQUE INDEX student_invoices_school_number_key ON public.student_invoices (school_id, invoice_number)
  WHERE deleted_at IS NULL;
CREATE INDEX student_invoices_student_idx ON public.student_invoices (student_id) WHERE deleted_at IS NULL;
CREATE INDEX student_invoices_enrollment_idx ON public.student_invoices (enrollment_id) WHERE deleted_at IS NULL;

CREATE TABLE public.payment_schedule (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT payment_schedule_school_id_fkey REFERENCES public.schools (id),
  student_invoice_id uuid NOT NULL CONSTRAINT payment_schedule_student_invoice_id_fkey REFERENCES public.student_invoices (id),
  installment_number integer NOT NULL CONSTRAINT payment_schedule_installment_number_check CHECK (installment_number >= 1),
  amount numeric(12, 2) NOT NULL CONSTRAINT payment_schedule_amount_check CHECK (amount >= 0),
  due_date date NOT NULL,
  paid_amount numeric(12, 2) NOT NULL DEFAULT 0,
  paid_date date,
  status text NOT NULL DEFAULT 'pending'
    CONSTRAINT payment_schedule_status_check CHECK (status IN ('pending', 'paid', 'overdue', 'cancelled')),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz,
  CONSTRAINT payment_schedule_paid_amount_check CHECK (paid_amount >= 0 AND paid_amount <= amount)
);
CREATE INDEX payment_schedule_invoice_idx ON public.payment_schedule (student_invoice_id) WHERE deleted_at IS NULL;
CREATE INDEX payment_schedule_school_due_idx ON public.payment_schedule (school_id, due_date) WHERE deleted_at IS NULL;

CREATE TABLE public.payments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT payments_school_id_fkey REFERENCES public.schools (id),
  student_id uuid NOT NULL CONSTRAINT payments_student_id_fkey REFERENCES public.students (id),
  student_invoice_id uuid NOT NULL CONSTRAINT payments_student_invoice_id_fkey REFERENCES public.student_invoices (id),
  -- The first instalment the payment was booked to; the full spread is in payment_allocations.
  payment_schedule_id uuid CONSTRAINT payments_payment_schedule_id_fkey REFERENCES public.payment_schedule (id),
  amount numeric(12, 2) NOT NULL CONSTRAINT payments_amount_check CHECK (amount > 0),
  payment_date date NOT NULL,
  payment_method text NOT NULL
    CONSTRAINT payments_payment_method_check CHECK (payment_method IN ('cash', 'card', 'transfer', 'other')),
  receipt_number varchar(50),
  notes text,
  created_by uuid CONSTRAINT payments_created_by_fkey REFERENCES public.users (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  voided_at timestamptz,
  voided_by uuid CONSTRAINT payments_voided_by_fkey REFERENCES public.users (id),
  void_reason text,
  deleted_at timestamptz,
  -- Voided payments keep their receipt number.
  CONSTRAINT payments_school_receipt_number_key UNIQUE (school_id, receipt_number)
);
CREATE INDEX payments_schedule_idx ON public.payments (payment_schedule_id);
CREATE INDEX payments_invoice_idx ON public.payments (student_invoice_id);
CREATE INDEX payments_school_date_idx ON public.payments (school_id, payment_date) WHERE deleted_at IS NULL AND voided_at IS NULL;

-- Which instalment received how much of which payment; voiding reverses exactly these.
CREATE TABLE public.payment_allocations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT payment_allocations_school_id_fkey REFERENCES public.schools (id),
  payment_id uuid NOT NULL CONSTRAINT payment_allocations_payment_id_fkey REFERENCES public.payments (id),
  payment_schedule_id uuid NOT NULL CONSTRAINT payment_allocations_payment_schedule_id_fkey REFERENCES public.payment_schedule (id),
  amount numeric(12, 2) NOT NULL CONSTRAINT payment_allocations_amount_check CHECK (amount > 0),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT payment_allocations_payment_schedule_key UNIQUE (payment_id, payment_schedule_id)
);
CREATE INDEX payment_allocations_schedule_idx ON public.payment_allocations (payment_schedule_id);

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['student_invoices', 'payment_schedule'] LOOP
    EXECUTE format('CREATE TRIGGER %I BEFORE UPDATE ON public.%I FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at()', t || '_touch', t);
  END LOOP;
END
$$;
CREATE TRIGGER student_invoices_actor BEFORE INSERT OR UPDATE ON public.student_invoices
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor();
CREATE TRIGGER student_invoices_same_school BEFORE INSERT OR UPDATE ON public.student_invoices
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school(
    'student_id', 'students', 'enrollment_id', 'student_enrollments', 'payment_preset_id', 'payment_presets');
CREATE TRIGGER payment_schedule_same_school BEFORE INSERT OR UPDATE ON public.payment_schedule
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school('student_invoice_id', 'student_invoices');

-- A client creates instalments unpaid; money moves only through record_payment.
CREATE FUNCTION public.guard_new_installment() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF public.is_client_request() AND (NEW.paid_amount <> 0 OR NEW.paid_date IS NOT NULL OR NEW.status <> 'pending') THEN
    PERFORM public.refuse('Ratele noi se creează neachitate; plățile se înregistrează separat.');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER payment_schedule_guard_new BEFORE INSERT ON public.payment_schedule
  FOR EACH ROW EXECUTE FUNCTION public.guard_new_installment();

-- The stored status an instalment that is not cancelled should have today.
CREATE FUNCTION public.installment_status(p_amount numeric, p_paid numeric, p_due date, p_today date)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_paid >= p_amount THEN 'paid'
              WHEN p_due < p_today THEN 'overdue'
              ELSE 'pending' END
$$;

-- ---------------------------------------------------------------------------
-- Procedures.

-- Allocates the school's next invoice number from the invoice settings
-- (prefix and next number), skipping numbers already used; the school row
-- is locked so two allocations never hand out the same number.
CREATE FUNCTION public.next_invoice_number(p_school_id uuid) RETURNS text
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

-- Records money received for an invoice and spreads it over the unpaid
-- instalments in due order. The invoice and its instalments are locked
-- first, and the amount is checked against what is outstanding under that
-- lock, so two payments at once can neither overpay nor lose money.
CREATE FUNCTION public.record_payment(
  p_school_id uuid, p_invoice_id uuid, p_amount numeric, p_payment_date date, p_method text,
  p_receipt_number text, p_notes text, p_created_by uuid DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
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
$$;

-- Voids a payment: the payment stays in the history, and exactly the
-- amounts it gave each instalment are taken back.
CREATE FUNCTION public.void_payment(p_payment_id uuid, p_reason text) RETURNS jsonb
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
                         ELSE public.installment_status(amount, paid_amount - a.amount, due_date, current_date) END
     WHERE id = a.payment_schedule_id;
  END LOOP;

  UPDATE public.payments
     SET voided_at = now(), void_reason = btrim(p_reason), voided_by = public.current_app_user_id()
   WHERE id = p.id;
  RETURN jsonb_build_object('success', true, 'payment_id', p.id);
END
$$;

-- Brings the school's stored instalment statuses up to date with today.
CREATE FUNCTION public.refresh_payment_schedule_statuses(p_school_id uuid) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  changed integer;
BEGIN
  PERFORM public.require_school_access(p_school_id);
  UPDATE public.payment_schedule
     SET status = public.installment_status(amount, paid_amount, due_date, current_date)
   WHERE school_id = p_school_id AND deleted_at IS NULL AND status <> 'cancelled'
     AND status <> public.installment_status(amount, paid_amount, due_date, current_date);
  GET DIAGNOSTICS changed = ROW_COUNT;
  RETURN changed;
END
$$;

-- Money still to come in and instalment counts, from the given day's point of
-- view. Invoices of archived students do not count.
CREATE FUNCTION public.get_school_payment_totals(p_school_id uuid, p_today date)
RETURNS TABLE (outstanding numeric, overdue_outstanding numeric,
               paid_count integer, pending_count integer, overdue_count integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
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
$$;

GRANT EXECUTE ON FUNCTION public.guard_new_installment(),
  public.installment_status(numeric, numeric, date, date) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION
  public.next_invoice_number(uuid),
  public.record_payment(uuid, uuid, numeric, date, text, text, text, uuid),
  public.void_payment(uuid, text),
  public.refresh_payment_schedule_statuses(uuid),
  public.get_school_payment_totals(uuid, date)
  TO authenticated, service_role;

-- ---------------------------------------------------------------------------
-- Withdrawal: the enrolment becomes "withdrawn" and the unpaid part of its
-- instalments is cancelled; the snapshot lets undo restore both exactly.
CREATE FUNCTION public.withdraw_enrollment(p_enrollment_id uuid, p_withdrawn_on date, p_reason text)
RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  e public.student_enrollments;
  cancelled numeric(12, 2) := 0;
  touched jsonb := '[]'::jsonb;
  r record;
BEGIN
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
$$;

CREATE FUNCTION public.undo_enrollment_withdrawal(p_enrollment_id uuid) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  e public.student_enrollments;
  item jsonb;
  restored numeric(12, 2) := 0;
  r public.payment_schedule;
BEGIN
  SELECT * INTO e FROM public.student_enrollments WHERE id = p_enrollment_id AND deleted_at IS NULL FOR UPDATE;
  IF NOT FOUND OR NOT public.can_access_school(e.school_id) THEN
    PERFORM public.refuse('Înscrierea nu a fost găsită.');
  END IF;
  IF e.status <> 'withdrawn' OR e.withdrawal_snapshot IS NULL THEN
    PERFORM public.refuse('Înscrierea nu este retrasă; nu există o retragere de anulat.');
  END IF;

  PERFORM 1 FROM public.student_invoices
    WHERE enrollment_id = e.id AND deleted_at IS NULL ORDER BY id FOR UPDATE;
  FOR item IN SELECT * FROM jsonb_array_elements(coalesce(e.withdrawal_snapshot -> 'installments', '[]'::jsonb))
  LOOP
    SELECT * INTO r FROM public.payment_schedule
     WHERE id = (item ->> 'id')::uuid AND status = 'cancelled' AND deleted_at IS NULL FOR UPDATE;
    IF FOUND THEN
      restored := restored + (r.amount - r.paid_amount);
      UPDATE public.payment_schedule
         SET status = public.installment_status(amount, paid_amount, due_date, current_date)
       WHERE id = r.id;
    END IF;
  END LOOP;

  UPDATE public.student_enrollments
     SET status = coalesce(e.withdrawal_snapshot ->> 'status', 'active'),
         withdrawn_on = NULL, withdrawal_reason = NULL, withdrawal_snapshot = NULL,
         updated_by = coalesce(public.current_app_user_id(), updated_by)
   WHERE id = e.id;
  RETURN jsonb_build_object('restored_total', restored);
END
$$;

GRANT EXECUTE ON FUNCTION
  public.withdraw_enrollment(uuid, date, text), public.undo_enrollment_withdrawal(uuid)
  TO authenticated, service_role;
