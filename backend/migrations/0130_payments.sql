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
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER payment_schedule_guard_new BEFORE INSERT ON public.payment_schedule
  FOR EACH ROW EXECUTE FUNCTION public.guard_new_installment();

-- The stored status an instalment that is not cancelled should have today.
CREATE FUNCTION public.installment_status(p_amount numeric, p_paid numeric, p_due date, p_today date)
RETURNS text
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- ---------------------------------------------------------------------------
-- Procedures.

-- Allocates the school's next invoice number from the invoice settings
-- (prefix and next number), skipping numbers already used; the school row
-- is locked so two allocations never hand out the same number.
CREATE FUNCTION public.next_invoice_number(p_school_id uuid) RETURNS text
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Records money received for an invoice and spreads it over the unpaid
-- instalments in due order. The invoice and its instalments are locked
-- first, and the amount is checked against what is outstanding under that
-- lock, so two payments at once can neither overpay nor lose money.
CREATE FUNCTION public.record_payment(
  p_school_id uuid, p_invoice_id uuid, p_amount numeric, p_payment_date date, p_method text,
  p_receipt_number text, p_notes text, p_created_by uuid DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Voids a payment: the payment stays in the history, and exactly the
-- amounts it gave each instalment are taken back.
CREATE FUNCTION public.void_payment(p_payment_id uuid, p_reason text) RETURNS jsonb
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Brings the school's stored instalment statuses up to date with today.
CREATE FUNCTION public.refresh_payment_schedule_statuses(p_school_id uuid) RETURNS integer
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Money still to come in and instalment counts, from the given day's point of
-- view. Invoices of archived students do not count.
CREATE FUNCTION public.get_school_payment_totals(p_school_id uuid, p_today date)
RETURNS TABLE (outstanding numeric, overdue_outstanding numeric,
               paid_count integer, pending_count integer, overdue_count integer)
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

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
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.undo_enrollment_withdrawal(p_enrollment_id uuid) RETURNS jsonb
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

GRANT EXECUTE ON FUNCTION
  public.withdraw_enrollment(uuid, date, text), public.undo_enrollment_withdrawal(uuid)
  TO authenticated, service_role;
