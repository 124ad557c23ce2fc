-- Series, groups and enrolments: group numbers and capacity, withdrawal and its undo.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

CREATE OR REPLACE FUNCTION public.groups_assign_number() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  series_school uuid;
BEGIN
  SELECT school_id INTO series_school FROM public.series WHERE id = NEW.series_id FOR UPDATE;
  IF series_school IS DISTINCT FROM NEW.school_id THEN
    RAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = 'groups.series_id references a row of another school';
  END IF;
  IF NEW.group_number IS NULL
     OR EXISTS (SELECT 1 FROM public.groups WHERE series_id = NEW.series_id AND group_number = NEW.group_number) THEN
    SELECT coalesce(max(group_number), 0) + 1 INTO NEW.group_number
      FROM public.groups WHERE series_id = NEW.series_id;
    NEW.name := 'Grupa ' || NEW.group_number;
  END IF;
  IF coalesce(btrim(NEW.name), '') = '' THEN
    NEW.name := 'Grupa ' || NEW.group_number;
  END IF;
  RETURN NEW;
END
$$;

CREATE OR REPLACE FUNCTION public.guard_group_update() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.series_id IS DISTINCT FROM OLD.series_id OR NEW.group_number IS DISTINCT FROM OLD.group_number THEN
    PERFORM public.refuse('Seria și numărul unei grupe nu pot fi schimbate.');
  END IF;
  RETURN NEW;
END
$$;

-- The school's group settings laid over the fixed defaults.
CREATE OR REPLACE FUNCTION public.school_group_capacity(p_school_id uuid) RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT CASE WHEN coalesce((s.settings -> 'group_settings' ->> 'max_students_per_group'), '') ~ '^[0-9]+$'
              THEN nullif((s.settings -> 'group_settings' ->> 'max_students_per_group')::integer, 0)
              ELSE 30 END
  FROM public.schools s WHERE s.id = p_school_id
$$;

-- A new series starts with its first group.
CREATE OR REPLACE FUNCTION public.series_create_first_group() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  INSERT INTO public.groups (school_id, series_id, name, group_number, start_date, end_date, max_capacity, status)
  VALUES (NEW.school_id, NEW.id, 'Grupa 1', 1, NEW.start_date, NEW.end_date,
          public.school_group_capacity(NEW.school_id), 'active');
  RETURN NEW;
END
$$;

-- Archiving a group takes its students out of it: they stay enrolled, without a group.
CREATE OR REPLACE FUNCTION public.groups_release_on_archive() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF (NEW.deleted_at IS NOT NULL AND OLD.deleted_at IS NULL)
     OR (NEW.status = 'archived' AND OLD.status IS DISTINCT FROM 'archived') THEN
    UPDATE public.student_enrollments SET group_id = NULL
     WHERE group_id = NEW.id AND deleted_at IS NULL;
    UPDATE public.students SET group_id = NULL
     WHERE group_id = NEW.id;
  END IF;
  RETURN NEW;
END
$$;

-- Group history of enrolments: a row opens when an enrolment enters a group
-- and closes when it leaves it (moved, taken out, archived).
CREATE OR REPLACE FUNCTION public.enrollments_track_group() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  old_group uuid;
  new_group uuid;
BEGIN
  IF TG_OP = 'UPDATE' THEN
    old_group := CASE WHEN OLD.deleted_at IS NULL THEN OLD.group_id END;
  END IF;
  new_group := CASE WHEN NEW.deleted_at IS NULL THEN NEW.group_id END;
  IF old_group IS NOT DISTINCT FROM new_group THEN
    RETURN NEW;
  END IF;
  IF old_group IS NOT NULL THEN
    UPDATE public.student_group_history SET left_at = now()
     WHERE enrollment_id = NEW.id AND group_id = old_group AND left_at IS NULL;
  END IF;
  IF new_group IS NOT NULL THEN
    INSERT INTO public.student_group_history (school_id, student_id, group_id, enrollment_id)
    VALUES (NEW.school_id, NEW.student_id, new_group, NEW.id);
  END IF;
  RETURN NEW;
END
$$;

-- The withdrawal fields and the withdrawn status belong to the withdrawal
-- procedures; a client edit leaves them as they are.
CREATE OR REPLACE FUNCTION public.guard_enrollment_withdrawal() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT public.is_client_request() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF NEW.status = 'withdrawn' OR NEW.withdrawn_on IS NOT NULL OR NEW.withdrawal_reason IS NOT NULL
       OR NEW.withdrawal_snapshot IS NOT NULL THEN
      PERFORM public.refuse('Retragerea se face doar prin acțiunea „Retragere”.');
    END IF;
    RETURN NEW;
  END IF;
  IF (NEW.status = 'withdrawn') IS DISTINCT FROM (OLD.status = 'withdrawn')
     OR NEW.withdrawn_on IS DISTINCT FROM OLD.withdrawn_on
     OR NEW.withdrawal_reason IS DISTINCT FROM OLD.withdrawal_reason
     OR NEW.withdrawal_snapshot IS DISTINCT FROM OLD.withdrawal_snapshot THEN
    PERFORM public.refuse('Retragerea se face doar prin acțiunea „Retragere”.');
  END IF;
  RETURN NEW;
END
$$;

-- The next free group number of a series (numbers of archived groups stay taken).
CREATE OR REPLACE FUNCTION public.get_next_group_number(p_series_id uuid) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  series_school uuid;
  next_number integer;
BEGIN
  SELECT school_id INTO series_school FROM public.series WHERE id = p_series_id AND deleted_at IS NULL;
  IF series_school IS NULL OR NOT public.can_access_school(series_school) THEN
    PERFORM public.refuse('Serie nu a fost găsită');
  END IF;
  SELECT coalesce(max(group_number), 0) + 1 INTO next_number FROM public.groups WHERE series_id = p_series_id;
  RETURN next_number;
END
$$;

-- Opens the series' next group when the current one is full; answers its id.
CREATE OR REPLACE FUNCTION public.auto_create_next_group(p_series_id uuid, p_school_id uuid, p_max_capacity integer)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  s public.series;
  new_id uuid;
BEGIN
  PERFORM public.require_school_access(p_school_id);
  SELECT * INTO s FROM public.series
   WHERE id = p_series_id AND school_id = p_school_id AND deleted_at IS NULL
   FOR UPDATE;
  IF NOT FOUND THEN
    PERFORM public.refuse('Serie nu a fost găsită');
  END IF;
  IF s.status <> 'active' THEN
    PERFORM public.refuse('Seria este arhivată; nu se pot crea grupe noi.');
  END IF;
  IF p_max_capacity IS NOT NULL AND p_max_capacity < 1 THEN
    PERFORM public.refuse('Capacitatea maximă trebuie să fie cel puțin 1');
  END IF;
  INSERT INTO public.groups (school_id, series_id, name, group_number, start_date, end_date, max_capacity, status)
  SELECT p_school_id, p_series_id, 'Grupa ' || n, n, greatest(public.local_today(), s.start_date), s.end_date, p_max_capacity, 'active'
    FROM (SELECT coalesce(max(group_number), 0) + 1 AS n FROM public.groups WHERE series_id = p_series_id) next_number
  RETURNING id INTO new_id;
  RETURN new_id;
END
$$;

-- Overflow out of a full group. The page checks the chosen group's head count and, when it is
-- full, asks for a group with room; with the series locked, a second page that found the same
-- group full is given the group the first one opened instead of opening another.
CREATE OR REPLACE FUNCTION public.next_group_with_room(p_group_id uuid, p_school_id uuid, p_max_capacity integer)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  chosen public.groups;
  found_id uuid;
BEGIN
  PERFORM public.require_school_access(p_school_id);
  SELECT * INTO chosen FROM public.groups
   WHERE id = p_group_id AND school_id = p_school_id AND deleted_at IS NULL;
  IF NOT FOUND THEN
    PERFORM public.refuse('Grupa nu a fost găsită');
  END IF;
  PERFORM 1 FROM public.series WHERE id = chosen.series_id AND school_id = p_school_id FOR UPDATE;

  -- The chosen group itself, or the first later group of the series, while it has room.
  SELECT g.id INTO found_id
    FROM public.groups g
   WHERE g.series_id = chosen.series_id AND g.deleted_at IS NULL
     AND (g.id = chosen.id OR (g.group_number > chosen.group_number AND g.status = 'active'))
     AND (g.max_capacity IS NULL
          OR (SELECT count(*) FROM public.student_enrollments e WHERE e.group_id = g.id AND e.deleted_at IS NULL) < g.max_capacity)
   ORDER BY g.group_number
   LIMIT 1;
  IF found_id IS NOT NULL THEN
    RETURN found_id;
  END IF;
  RETURN public.auto_create_next_group(chosen.series_id, p_school_id, p_max_capacity);
END
$$;

-- Withdrawal: the enrolment becomes "withdrawn" and the unpaid part of its
-- instalments is cancelled; the snapshot lets undo restore both exactly.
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
  IF p_withdrawn_on IS NULL OR p_withdrawn_on > public.local_today() THEN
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

CREATE OR REPLACE FUNCTION public.undo_enrollment_withdrawal(p_enrollment_id uuid) RETURNS jsonb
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
         SET status = public.installment_status(amount, paid_amount, due_date, public.local_today())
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

-- ---------------------------------------------------------------------------
-- Registration numbers: one register per school, shared by students and their
-- enrolments. A row written without a number is given the next one; a number
-- written by hand moves the counter past it.

-- The number a registration number counts as: the text after its first "/"
-- when it has one ("B/7" counts as 7), else the whole text, read up to its
-- first non-digit; null when that does not begin with a digit.
CREATE OR REPLACE FUNCTION public.registration_number_value(p_number text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN digits ~ '^[0-9]{1,15}$' THEN digits::bigint END
    FROM (SELECT substring(btrim(CASE WHEN strpos(p_number, '/') > 0 THEN substr(p_number, strpos(p_number, '/') + 1)
                                      ELSE p_number END, E' \t\r\n') FROM '^[0-9]+') AS digits) AS d
$$;

CREATE OR REPLACE FUNCTION public.take_registration_number(p_school_id uuid) RETURNS text
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
  INSERT INTO public.registration_counters AS c (school_id, register, last_number)
  VALUES (p_school_id, 'enrollment', 1)
  ON CONFLICT (school_id, register) DO UPDATE SET last_number = c.last_number + 1
  RETURNING c.last_number::text
$$;

CREATE OR REPLACE FUNCTION public.assign_registration_number() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  given bigint;
BEGIN
  IF TG_OP = 'INSERT' AND btrim(coalesce(NEW.enrollment_number, '')) = '' THEN
    NEW.enrollment_number := public.take_registration_number(NEW.school_id);
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' AND NEW.enrollment_number IS NOT DISTINCT FROM OLD.enrollment_number THEN
    RETURN NEW;
  END IF;
  given := public.registration_number_value(NEW.enrollment_number);
  IF given IS NOT NULL THEN
    INSERT INTO public.registration_counters AS c (school_id, register, last_number)
    VALUES (NEW.school_id, 'enrollment', given)
    ON CONFLICT (school_id, register) DO UPDATE SET last_number = greatest(c.last_number, EXCLUDED.last_number);
  END IF;
  RETURN NEW;
END
$$;

-- The number the next row would be given; the forms show it before the save.
CREATE OR REPLACE FUNCTION public.proposed_registration_number(p_school_id uuid) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM public.require_school_access(p_school_id);
  RETURN (coalesce((SELECT last_number FROM public.registration_counters
                     WHERE school_id = p_school_id AND register = 'enrollment'), 0) + 1)::text;
END
$$;

REVOKE EXECUTE ON FUNCTION public.registration_number_value(text), public.take_registration_number(uuid),
  public.assign_registration_number(), public.proposed_registration_number(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.proposed_registration_number(uuid) TO authenticated, service_role;
