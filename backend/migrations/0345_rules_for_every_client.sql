-- Rules on money, roles, accounts and consent that hold for every client of
-- the database (our pages, supabase-js, curl), not only for the forms that
-- keep them.

-- ---------------------------------------------------------------------------
-- Money columns hold real amounts. numeric(12, 2) already refuses ±Infinity,
-- but NaN passes every ">= 0" check (NaN sorts above every number).

ALTER TABLE public.categories
  ADD CONSTRAINT categories_base_price_finite CHECK (base_price <> 'NaN');
ALTER TABLE public.student_invoices
  ADD CONSTRAINT student_invoices_money_finite
    CHECK (base_price <> 'NaN' AND discount_value <> 'NaN' AND total_price <> 'NaN');
ALTER TABLE public.payment_schedule
  ADD CONSTRAINT payment_schedule_money_finite CHECK (amount <> 'NaN' AND paid_amount <> 'NaN');
ALTER TABLE public.payments
  ADD CONSTRAINT payments_amount_finite CHECK (amount <> 'NaN');
ALTER TABLE public.payment_allocations
  ADD CONSTRAINT payment_allocations_amount_finite CHECK (amount <> 'NaN');

-- The price after the discount is the base price less the discount: a
-- percentage of 0 to 100 (the total rounded to the ban either way), a fixed
-- amount no larger than the base price, or nothing at all.
ALTER TABLE public.student_invoices
  ADD CONSTRAINT student_invoices_discount_check CHECK (
    CASE
      WHEN discount_type IS NULL THEN total_price = base_price
      WHEN discount_type = 'fixed' THEN discount_value <= base_price AND total_price = base_price - discount_value
      ELSE discount_value <= 100
           AND abs(total_price - (base_price - base_price * discount_value / 100)) <= 0.005
    END);

-- Amounts in the Romanian money format: 12.345,60 RON; something that is not
-- an amount is said so instead of being printed as digits.
CREATE OR REPLACE FUNCTION public.format_ron(p_amount numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_amount IS NULL THEN NULL
              WHEN p_amount = 'NaN' OR p_amount IN ('Infinity', '-Infinity') THEN 'sumă nevalidă'
              ELSE translate(to_char(round(p_amount, 2), 'FM999,999,999,990.00'), ',.', '.,') || ' RON' END
$$;

-- ---------------------------------------------------------------------------
-- The live instalments of a live invoice add up exactly to its total at the
-- end of every transaction, however they were written: the procedures write
-- the invoice and its plan together, and a client's extra instalment (or an
-- invoice without its plan) is undone at commit.
CREATE FUNCTION public.check_invoice_installments_sum() RETURNS trigger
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
CREATE CONSTRAINT TRIGGER student_invoices_installments_sum
  AFTER INSERT OR UPDATE OF total_price, deleted_at ON public.student_invoices
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.check_invoice_installments_sum();
CREATE CONSTRAINT TRIGGER payment_schedule_installments_sum
  AFTER INSERT OR UPDATE OF amount, deleted_at, student_invoice_id OR DELETE ON public.payment_schedule
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.check_invoice_installments_sum();

-- ---------------------------------------------------------------------------
-- Roles. The administrator does everything; the secretary ("Secretary") the
-- office's daily work: students, enrolments, series and groups, lessons,
-- invoices, instalments and payments, documents; every other role (the
-- instructor) reads and makes documents. Catalog, staff, vehicles, templates
-- and their restrictions, users, the school's profile and the analytics
-- consent are the administrator's. The rule is a trigger, so it holds inside
-- the procedures too (they run as the owner, past row-level security).

-- The caller is an active administrator or secretary of the school (or a
-- super administrator).
CREATE FUNCTION public.can_do_office_work(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT p_school_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM public.users u
    LEFT JOIN public.roles r ON r.id = u.role_id
    WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
      AND (u.is_super_admin
           OR (u.school_id = p_school_id AND (coalesce(r.is_admin, false) OR r.name = 'Secretary'))))
$$;

-- BEFORE INSERT, UPDATE or DELETE of a row: TG_ARGV[0] is 'office' or
-- 'admin'. Writes without a signed-in caller (the service role, migrations,
-- seeds) are not a role's. Bringing stored instalment statuses up to date
-- with today (refresh_payment_schedule_statuses, run by every list) is no
-- change of money and stays open to every member.
CREATE FUNCTION public.require_role_for_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  row_school uuid;
BEGIN
  IF auth.uid() IS NULL THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  row_school := CASE WHEN TG_OP = 'DELETE' THEN OLD.school_id ELSE NEW.school_id END;
  -- Another school's rows are the row-level rules' to refuse.
  IF NOT public.can_access_school(row_school) THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  IF TG_TABLE_NAME = 'payment_schedule' AND TG_OP = 'UPDATE' THEN
    IF OLD.status <> 'cancelled'
       AND (to_jsonb(NEW) - ARRAY['status', 'updated_at']) = (to_jsonb(OLD) - ARRAY['status', 'updated_at'])
       AND NEW.status = public.installment_status(NEW.amount, NEW.paid_amount, NEW.due_date, current_date) THEN
      RETURN NEW;
    END IF;
  END IF;
  IF TG_ARGV[0] = 'admin' AND NOT public.is_school_admin(row_school) THEN
    PERFORM public.refuse('Doar administratorul școlii poate face această modificare.');
  END IF;
  IF TG_ARGV[0] = 'office' AND NOT public.can_do_office_work(row_school) THEN
    PERFORM public.refuse('Doar administratorul și secretariatul școlii pot face această modificare.');
  END IF;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT * FROM (VALUES
      ('students', 'office'), ('student_enrollments', 'office'), ('series', 'office'), ('groups', 'office'),
      ('lessons', 'office'), ('student_invoices', 'office'), ('payment_schedule', 'office'),
      ('payments', 'office'), ('payment_allocations', 'office'),
      ('categories', 'admin'), ('payment_presets', 'admin'), ('instructors', 'admin'), ('vehicles', 'admin'),
      ('template_category_restrictions', 'admin'), ('document_templates', 'admin')
    ) AS v (table_name, level)
  LOOP
    -- "_role" sorts ahead of the tables' other BEFORE triggers: nothing else
    -- reasons about a change the caller may not make.
    EXECUTE format('CREATE TRIGGER _role BEFORE INSERT OR UPDATE OR DELETE ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION public.require_role_for_change(%L)', t.table_name, t.level);
  END LOOP;
END
$$;

-- Consent to analytics and error reports is the administrator's; any member
-- may still store the school's anonymous id once (it changes no consent).
CREATE FUNCTION public.guard_consent_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF auth.uid() IS NULL OR public.is_school_admin(NEW.school_id) THEN
    RETURN NEW;
  END IF;
  IF (TG_OP = 'INSERT' AND (NEW.analytics_enabled OR NEW.error_reporting_enabled OR NEW.last_consent_date IS NOT NULL))
     OR (TG_OP = 'UPDATE' AND (to_jsonb(NEW) - ARRAY['user_id_hash', 'updated_at'])
                              IS DISTINCT FROM (to_jsonb(OLD) - ARRAY['user_id_hash', 'updated_at'])) THEN
    PERFORM public.refuse('Doar administratorul școlii poate schimba consimțământul pentru statistici.');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER _role BEFORE INSERT OR UPDATE ON public.school_analytics_consent
  FOR EACH ROW EXECUTE FUNCTION public.guard_consent_change();

REVOKE EXECUTE ON FUNCTION public.can_do_office_work(uuid), public.require_role_for_change(),
  public.guard_consent_change(), public.check_invoice_installments_sum() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.can_do_office_work(uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.require_role_for_change(), public.guard_consent_change(),
  public.check_invoice_installments_sum() TO authenticated, service_role;

-- ---------------------------------------------------------------------------
-- A school keeps a live administrator. Changes of one school's accounts that
-- could remove an administrator are serialised first, and what the check
-- reads it reads as the owner: under the caller's row rule, a caller who has
-- just been deactivated by a concurrent change would see no role at all and
-- wave the change through.
CREATE FUNCTION public.school_keeps_another_admin(p_school_id uuid, p_user_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM public.users u JOIN public.roles r ON r.id = u.role_id
     WHERE u.school_id = p_school_id AND u.id <> p_user_id AND u.deleted_at IS NULL AND r.is_admin)
$$;

CREATE FUNCTION public.role_is_admin(p_role_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce((SELECT r.is_admin FROM public.roles r WHERE r.id = p_role_id), false)
$$;

CREATE OR REPLACE FUNCTION public.guard_user_row() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND public.is_client_request() THEN
    IF NOT public.can_manage_school_users(OLD.school_id) THEN
      PERFORM public.refuse('Doar administratorul școlii poate modifica conturile utilizatorilor.');
    END IF;
    IF NEW.auth_id IS DISTINCT FROM OLD.auth_id
       OR NEW.school_id IS DISTINCT FROM OLD.school_id
       OR NEW.is_super_admin IS DISTINCT FROM OLD.is_super_admin
       OR NEW.id IS DISTINCT FROM OLD.id THEN
      PERFORM public.refuse('Contul, școala și drepturile de super administrator ale unui utilizator nu pot fi schimbate.');
    END IF;
    -- Deactivating one's own account would lock the caller out mid-session.
    IF NEW.deleted_at IS NOT NULL AND OLD.deleted_at IS NULL AND OLD.auth_id = auth.uid() THEN
      PERFORM public.refuse('Nu vă puteți dezactiva propriul cont.');
    END IF;
  END IF;
  IF NEW.role_id IS NOT NULL AND (TG_OP = 'INSERT' OR NEW.role_id IS DISTINCT FROM OLD.role_id) THEN
    IF NOT EXISTS (SELECT 1 FROM public.roles r WHERE r.id = NEW.role_id AND r.school_id = NEW.school_id) THEN
      PERFORM public.refuse('Rolul selectat nu aparține școlii.');
    END IF;
  END IF;
  -- A live administrator who is being deactivated or given another role must
  -- leave another live administrator behind. The lock comes before every read
  -- of the school's administrators, and they are read as the owner, so that
  -- a concurrent demotion has either committed or not begun by then.
  IF TG_OP = 'UPDATE' AND public.is_client_request() AND OLD.school_id IS NOT NULL AND OLD.deleted_at IS NULL
     AND (NEW.deleted_at IS NOT NULL OR NEW.role_id IS DISTINCT FROM OLD.role_id) THEN
    PERFORM pg_advisory_xact_lock(hashtextextended('sarvelin.school_admins.' || OLD.school_id::text, 0));
    IF public.role_is_admin(OLD.role_id)
       AND (NEW.deleted_at IS NOT NULL OR NOT public.role_is_admin(NEW.role_id))
       AND NOT public.school_keeps_another_admin(OLD.school_id, OLD.id) THEN
      PERFORM public.refuse('Școala trebuie să aibă cel puțin un administrator activ.');
    END IF;
  END IF;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION public.school_keeps_another_admin(uuid, uuid), public.role_is_admin(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.school_keeps_another_admin(uuid, uuid), public.role_is_admin(uuid)
  TO authenticated, service_role;

-- ---------------------------------------------------------------------------
-- The catalog. A school never gets a second live service of the same code and
-- name: creations in one school are serialised, so two windows saving the same
-- service at once make one. (Renaming an existing service is the form's
-- business and stays free.)
CREATE FUNCTION public.guard_new_category() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM pg_advisory_xact_lock(hashtextextended('sarvelin.categories.' || NEW.school_id::text, 0));
  IF NEW.deleted_at IS NULL AND EXISTS (
       SELECT 1 FROM public.categories c
        WHERE c.school_id = NEW.school_id AND c.code = NEW.code AND c.name = NEW.name AND c.deleted_at IS NULL
          AND c.id <> NEW.id) THEN
    PERFORM public.refuse('Un serviciu cu același cod și nume există deja!');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER categories_unique_new BEFORE INSERT ON public.categories
  FOR EACH ROW EXECUTE FUNCTION public.guard_new_category();

-- The default preset stays the default until another preset takes the flag
-- (payment_presets_single_default hands it over from inside its own update).
CREATE FUNCTION public.guard_default_preset() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF OLD.is_default AND NOT NEW.is_default AND OLD.deleted_at IS NULL AND pg_trigger_depth() = 1 THEN
    PERFORM public.refuse('Presetul implicit rămâne implicit până când alt preset devine implicit.');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER payment_presets_keep_default BEFORE UPDATE OF is_default ON public.payment_presets
  FOR EACH ROW EXECUTE FUNCTION public.guard_default_preset();
REVOKE EXECUTE ON FUNCTION public.guard_new_category(), public.guard_default_preset() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.guard_new_category(), public.guard_default_preset() TO authenticated, service_role;

-- ---------------------------------------------------------------------------
-- Money still to come in and instalment counts, from the given day's point of
-- view. Archiving a student takes him off the lists, not his invoices off the
-- school's money.
CREATE OR REPLACE FUNCTION public.get_school_payment_totals(p_school_id uuid, p_today date)
RETURNS TABLE (outstanding numeric, overdue_outstanding numeric,
               paid_count integer, pending_count integer, overdue_count integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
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
   WHERE ps.school_id = p_school_id AND ps.deleted_at IS NULL AND ps.status <> 'cancelled';
END
$$;

-- ---------------------------------------------------------------------------
-- A payment's amount is a real number of lei (NaN and ±Infinity compare in
-- ways no amount does).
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

-- ---------------------------------------------------------------------------
-- The branding bucket keeps only the five images of each school, as PNG files
-- whose header reads (signature, a first IHDR chunk with a sound size, depth,
-- colour type and checksum), within the bucket's own size limit: whatever a
-- client names or labels its upload, nothing else is ever served from it.
CREATE FUNCTION storage.crc32(p_bytes bytea) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  crc bigint := 4294967295;
BEGIN
  FOR i IN 0 .. length(p_bytes) - 1 LOOP
    crc := crc # get_byte(p_bytes, i);
    FOR k IN 1 .. 8 LOOP
      crc := CASE WHEN crc & 1 = 1 THEN (crc >> 1) # 3988292384 ELSE crc >> 1 END;
    END LOOP;
  END LOOP;
  RETURN crc # 4294967295;
END
$$;

CREATE FUNCTION storage.png_header_is_sound(p_content bytea) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  ihdr bytea;
BEGIN
  IF length(p_content) < 33
     OR substring(p_content FROM 1 FOR 16) <> '\x89504e470d0a1a0a0000000d49484452'::bytea THEN
    RETURN false;
  END IF;
  ihdr := substring(p_content FROM 13 FOR 17);  -- chunk type and data, as the checksum covers them
  RETURN get_byte(ihdr, 4) < 128 AND substring(ihdr FROM 5 FOR 4) <> '\x00000000'::bytea
     AND get_byte(ihdr, 8) < 128 AND substring(ihdr FROM 9 FOR 4) <> '\x00000000'::bytea
     AND get_byte(ihdr, 12) IN (1, 2, 4, 8, 16) AND get_byte(ihdr, 13) IN (0, 2, 3, 4, 6)
     AND get_byte(ihdr, 14) = 0 AND get_byte(ihdr, 15) = 0 AND get_byte(ihdr, 16) IN (0, 1)
     AND storage.crc32(ihdr) = (get_byte(p_content, 29)::bigint << 24) + (get_byte(p_content, 30) << 16)
                               + (get_byte(p_content, 31) << 8) + get_byte(p_content, 32);
END
$$;

CREATE FUNCTION storage.guard_school_asset() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  size_limit bigint;
BEGIN
  IF NEW.bucket_id <> 'school-assets' THEN
    RETURN NEW;
  END IF;
  IF NEW.name !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/(logo|director_signature|manager_signature|secretary_signature|stamp)\.png$' THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Numele fișierului nu este al uneia dintre imaginile școlii.';
  END IF;
  SELECT b.file_size_limit INTO size_limit FROM storage.buckets b WHERE b.id = NEW.bucket_id;
  IF size_limit IS NOT NULL AND octet_length(NEW.content) > size_limit THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Fișierul este prea mare (max 2MB).';
  END IF;
  IF NEW.content_type <> 'image/png' OR NOT storage.png_header_is_sound(NEW.content) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Doar fișiere PNG sunt acceptate.';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER objects_school_asset BEFORE INSERT OR UPDATE ON storage.objects
  FOR EACH ROW EXECUTE FUNCTION storage.guard_school_asset();

-- ---------------------------------------------------------------------------
-- The usage-analytics collector keeps an event only for a school that has
-- consented now (so a withdrawal holds even for pages opened before it), at
-- most a day's quota per school, and nothing older than the two years the
-- privacy policy states. Events name their school only by its hash.
ALTER TABLE analytics.events ADD COLUMN school_id_hash text;
CREATE INDEX events_school_received_idx ON analytics.events (school_id_hash, received_at);
CREATE INDEX events_received_idx ON analytics.events (received_at);
CREATE INDEX school_analytics_consent_hash_idx
  ON public.school_analytics_consent ((encode(sha256(decode(school_id::text, 'escape')), 'hex')));

CREATE FUNCTION analytics.collect_event(p_app_key text, p_app_version text, p_event_name text, p_props jsonb,
                                        p_daily_quota integer) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = analytics, pg_temp AS $$
DECLARE
  school_hash text := p_props ->> 'school_id_hash';
BEGIN
  IF school_hash IS NULL OR NOT EXISTS (
       SELECT 1 FROM public.school_analytics_consent c
        WHERE encode(sha256(decode(c.school_id::text, 'escape')), 'hex') = school_hash AND c.analytics_enabled) THEN
    RETURN 'no_consent';
  END IF;
  -- One school's events are counted one at a time.
  PERFORM pg_advisory_xact_lock(hashtextextended('sarvelin.analytics.' || school_hash, 0));
  IF (SELECT count(*) FROM analytics.events e
       WHERE e.school_id_hash = school_hash AND e.received_at > now() - interval '1 day') >= p_daily_quota THEN
    RETURN 'school_quota';
  END IF;
  DELETE FROM analytics.events e WHERE e.received_at < now() - interval '2 years';
  INSERT INTO analytics.events (app_key, app_version, event_name, props, school_id_hash)
  VALUES (p_app_key, p_app_version, p_event_name, p_props, school_hash);
  RETURN 'stored';
END
$$;
REVOKE EXECUTE ON FUNCTION analytics.collect_event(text, text, text, jsonb, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION analytics.collect_event(text, text, text, jsonb, integer) TO service_role;

-- ---------------------------------------------------------------------------
-- No account's address holds a character that shows as nothing (controls,
-- spaces, zero-width and direction marks, variation selectors, fillers, tags):
-- such an address would sign in beside the real one it looks like.
ALTER TABLE auth.users ADD CONSTRAINT users_email_visible CHECK (
  email !~ '[\x01-\x20\x7f-\xa0\xad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufffb\U0001d173-\U0001d17a\U000e0000-\U000e0fff]');
ALTER TABLE public.users ADD CONSTRAINT users_email_visible CHECK (
  email !~ '[\x01-\x20\x7f-\xa0\xad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufffb\U0001d173-\U0001d17a\U000e0000-\U000e0fff]');
