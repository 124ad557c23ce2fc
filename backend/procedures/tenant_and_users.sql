-- Schools, their users and the helpers every row-level policy uses to find out who is calling.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

CREATE OR REPLACE FUNCTION public.current_app_user_id() RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT u.id FROM public.users u
  WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
$$;

CREATE OR REPLACE FUNCTION public.current_school_id() RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT u.school_id FROM public.users u
  WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
$$;

CREATE OR REPLACE FUNCTION public.is_super_admin() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce((SELECT u.is_super_admin FROM public.users u
                   WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL), false)
$$;

-- The caller may read and write rows of this school.
CREATE OR REPLACE FUNCTION public.can_access_school(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT p_school_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM public.users u
    WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
      AND (u.is_super_admin OR u.school_id = p_school_id))
$$;

-- The caller is an active administrator of this school (or a super administrator).
CREATE OR REPLACE FUNCTION public.is_school_admin(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT p_school_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM public.users u
    LEFT JOIN public.roles r ON r.id = u.role_id
    WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
      AND (u.is_super_admin OR (u.school_id = p_school_id AND coalesce(r.is_admin, false))))
$$;

-- May change the school's profile and branding images.
CREATE OR REPLACE FUNCTION public.can_manage_school_assets(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT public.is_school_admin(p_school_id)
$$;

-- May create, edit, deactivate and reactivate the school's user accounts.
CREATE OR REPLACE FUNCTION public.can_manage_school_users(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT public.is_school_admin(p_school_id)
$$;

-- The request comes from a signed-in client through the REST gateway (as
-- opposed to a procedure running as the owner, or the service role).
CREATE OR REPLACE FUNCTION public.is_client_request() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT current_user IN ('authenticated', 'anon')
$$;

-- The one refusal helper: a message meant for the user, SQLSTATE P0001.
CREATE OR REPLACE FUNCTION public.refuse(p_message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = p_message;
END
$$;

CREATE OR REPLACE FUNCTION public.require_school_access(p_school_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF NOT public.can_access_school(p_school_id) THEN
    PERFORM public.refuse('Nu aveți acces la această școală.');
  END IF;
END
$$;

-- Members may record the app version of their school; only an administrator
-- changes the profile; only a super administrator archives a school.
CREATE OR REPLACE FUNCTION public.guard_school_update() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  free_columns text[] := ARRAY['current_app_version', 'last_update_check', 'updated_at'];
BEGIN
  IF NOT public.is_client_request() THEN
    RETURN NEW;
  END IF;
  IF NEW.id <> OLD.id THEN
    PERFORM public.refuse('Identificatorul școlii nu poate fi schimbat.');
  END IF;
  IF NEW.deleted_at IS DISTINCT FROM OLD.deleted_at AND NOT public.is_super_admin() THEN
    PERFORM public.refuse('Doar un super administrator poate arhiva o școală.');
  END IF;
  IF (to_jsonb(NEW) - free_columns) IS DISTINCT FROM (to_jsonb(OLD) - free_columns)
     AND NOT public.can_manage_school_assets(OLD.id) THEN
    PERFORM public.refuse('Doar un administrator poate modifica datele școlii.');
  END IF;
  RETURN NEW;
END
$$;

-- Through REST nobody moves an account to another school, re-links it to
-- another login or grants super-administrator rights; a role must be one of
-- the user's school. Members of the school reach the update (so the guard can
-- answer them with a reason instead of a silent "no row"); the guard refuses
-- everyone who may not manage the school's users, and the row check stays as
-- a second lock. The last live administrator of a school is neither
-- deactivated nor given a non-administrator role.
-- Runs as the caller (not SECURITY DEFINER): it must see the caller's role.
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

-- False only for a deactivated user: the account has a users row and none is live.
CREATE OR REPLACE FUNCTION public.auth_account_is_active(p_auth_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT NOT EXISTS (SELECT 1 FROM public.users WHERE auth_id = p_auth_id)
      OR EXISTS (SELECT 1 FROM public.users WHERE auth_id = p_auth_id AND deleted_at IS NULL)
$$;

-- The account has no users row at all (a school registration that failed
-- half-way), so signing up again with the same e-mail may reuse it.
CREATE OR REPLACE FUNCTION public.auth_account_is_orphan(p_auth_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT NOT EXISTS (SELECT 1 FROM public.users WHERE auth_id = p_auth_id)
$$;

-- The users row of an account the gateway has just created for a school.
CREATE OR REPLACE FUNCTION public.create_school_user_row(
  p_auth_id uuid, p_school_id uuid, p_email text, p_first_name text,
  p_last_name text, p_phone text, p_role_id uuid) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  new_row public.users;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM public.schools WHERE id = p_school_id AND deleted_at IS NULL) THEN
    PERFORM public.refuse('Școala nu există.');
  END IF;
  IF p_role_id IS NULL OR NOT EXISTS (SELECT 1 FROM public.roles WHERE id = p_role_id AND school_id = p_school_id) THEN
    PERFORM public.refuse('Rolul selectat nu aparține școlii.');
  END IF;
  IF EXISTS (SELECT 1 FROM public.users WHERE auth_id = p_auth_id) THEN
    PERFORM public.refuse('Acest cont are deja un utilizator.');
  END IF;
  INSERT INTO public.users (auth_id, school_id, email, first_name, last_name, phone, role_id)
  VALUES (p_auth_id, p_school_id, lower(btrim(p_email)), btrim(coalesce(p_first_name, '')),
          btrim(coalesce(p_last_name, '')), nullif(btrim(coalesce(p_phone, '')), ''), p_role_id)
  RETURNING * INTO new_row;
  RETURN to_jsonb(new_row);
END
$$;

CREATE OR REPLACE FUNCTION public.signup_school_and_admin(
  school_name text, school_cui text, school_reg_com text, school_address text,
  school_city text, school_county text, school_phone text, school_email text,
  admin_auth_id uuid, admin_email text, admin_first_name text, admin_last_name text,
  admin_phone text) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  caller uuid := auth.uid();
  account_email text;
  new_school uuid;
  admin_role uuid;
BEGIN
  IF caller IS NULL OR admin_auth_id IS DISTINCT FROM caller THEN
    RETURN jsonb_build_object('success', false,
      'error', 'Contul de administrator nu corespunde utilizatorului autentificat.');
  END IF;
  SELECT email INTO account_email FROM auth.users WHERE id = caller;
  IF account_email IS NULL THEN
    RETURN jsonb_build_object('success', false, 'error', 'Contul de administrator nu există.');
  END IF;
  IF EXISTS (SELECT 1 FROM public.users WHERE auth_id = caller) THEN
    RETURN jsonb_build_object('success', false, 'error', 'Acest cont are deja o școală înregistrată.');
  END IF;
  IF coalesce(btrim(school_name), '') = '' THEN
    RETURN jsonb_build_object('success', false, 'error', 'Numele școlii este obligatoriu');
  END IF;
  IF coalesce(btrim(school_address), '') = '' OR coalesce(btrim(school_city), '') = ''
     OR coalesce(btrim(school_county), '') = '' OR coalesce(btrim(school_phone), '') = ''
     OR coalesce(btrim(school_email), '') = '' THEN
    RETURN jsonb_build_object('success', false, 'error', 'Datele școlii sunt incomplete.');
  END IF;
  IF coalesce(btrim(admin_first_name), '') = '' OR coalesce(btrim(admin_last_name), '') = '' THEN
    RETURN jsonb_build_object('success', false, 'error', 'Numele administratorului este obligatoriu.');
  END IF;

  INSERT INTO public.schools (name, cui, reg_com, address, city, county, phone, email)
  VALUES (btrim(school_name), upper(btrim(coalesce(school_cui, ''))), btrim(coalesce(school_reg_com, '')),
          btrim(school_address), btrim(school_city), btrim(school_county), btrim(school_phone),
          btrim(school_email))
  RETURNING id INTO new_school;

  INSERT INTO public.roles (school_id, name, description, is_admin)
  VALUES (new_school, 'Admin', 'Administrator al școlii', true)
  RETURNING id INTO admin_role;
  INSERT INTO public.roles (school_id, name, description, is_admin) VALUES
    (new_school, 'Secretary', 'Secretariat', false),
    (new_school, 'Instructor', 'Instructor auto', false);

  -- The login e-mail is the account's own, not the one sent by the client.
  INSERT INTO public.users (auth_id, school_id, email, first_name, last_name, phone, role_id)
  VALUES (caller, new_school, lower(account_email), btrim(admin_first_name), btrim(admin_last_name),
          nullif(btrim(coalesce(admin_phone, '')), ''), admin_role);

  PERFORM public.create_school_defaults(new_school);

  RETURN jsonb_build_object('success', true, 'school_id', new_school);
END
$$;

-- What every new school needs besides its roles: analytics consent, with
-- everything off.
CREATE OR REPLACE FUNCTION public.create_school_defaults(p_school_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  INSERT INTO public.school_analytics_consent (school_id) VALUES (p_school_id)
  ON CONFLICT (school_id) DO NOTHING;
END
$$;

-- The caller is an active administrator or secretary of the school (or a
-- super administrator).
CREATE OR REPLACE FUNCTION public.can_do_office_work(p_school_id uuid) RETURNS boolean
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
CREATE OR REPLACE FUNCTION public.require_role_for_change() RETURNS trigger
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
       AND NEW.status = public.installment_status(NEW.amount, NEW.paid_amount, NEW.due_date, public.local_today()) THEN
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

-- ---------------------------------------------------------------------------
-- A school keeps a live administrator. Changes of one school's accounts that
-- could remove an administrator are serialised first, and what the check
-- reads it reads as the owner: under the caller's row rule, a caller who has
-- just been deactivated by a concurrent change would see no role at all and
-- wave the change through.
CREATE OR REPLACE FUNCTION public.school_keeps_another_admin(p_school_id uuid, p_user_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM public.users u JOIN public.roles r ON r.id = u.role_id
     WHERE u.school_id = p_school_id AND u.id <> p_user_id AND u.deleted_at IS NULL AND r.is_admin)
$$;

CREATE OR REPLACE FUNCTION public.role_is_admin(p_role_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce((SELECT r.is_admin FROM public.roles r WHERE r.id = p_role_id), false)
$$;
