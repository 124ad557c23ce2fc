-- Tenant core: schools, their roles and users, the audit trail, and the
-- helpers every row-level policy uses to find out who is calling.

-- Functions are callable only by the roles they are granted to.
ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

CREATE TABLE public.schools (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  -- The six profile fields the settings form requires are never null, so
  -- documents and forms can always print them.
  name text NOT NULL DEFAULT '',
  cui text NOT NULL DEFAULT '',
  reg_com text NOT NULL DEFAULT '',
  address text NOT NULL DEFAULT '',
  phone text NOT NULL DEFAULT '',
  email text NOT NULL DEFAULT '',
  city text NOT NULL DEFAULT '',
  county text NOT NULL DEFAULT '',
  authorization_number text,
  director_name text,
  manager_name text,
  secretary_name text,
  logo_url text,
  director_signature_url text,
  manager_signature_url text,
  secretary_signature_url text,
  school_stamp_url text,
  settings jsonb,
  current_app_version text,
  last_update_check timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);

CREATE TABLE public.roles (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT roles_school_id_fkey REFERENCES public.schools (id),
  name text NOT NULL,
  description text,
  -- Administrators manage the school's users and profile.
  is_admin boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX roles_school_id_idx ON public.roles (school_id);

CREATE TABLE public.users (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  auth_id uuid NOT NULL CONSTRAINT users_auth_id_fkey REFERENCES auth.users (id) ON DELETE CASCADE,
  school_id uuid CONSTRAINT users_school_id_fkey REFERENCES public.schools (id),
  email text NOT NULL,
  first_name text NOT NULL DEFAULT '',
  last_name text NOT NULL DEFAULT '',
  phone text,
  role_id uuid CONSTRAINT users_role_id_fkey REFERENCES public.roles (id),
  is_super_admin boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz,
  -- One application user per authentication account; deactivation keeps the row.
  CONSTRAINT users_auth_id_key UNIQUE (auth_id),
  CONSTRAINT users_school_required CHECK (school_id IS NOT NULL OR is_super_admin)
);
CREATE INDEX users_school_id_idx ON public.users (school_id);

CREATE TABLE public.audit_logs (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT audit_logs_school_id_fkey REFERENCES public.schools (id),
  user_id uuid CONSTRAINT audit_logs_user_id_fkey REFERENCES public.users (id),
  table_name text NOT NULL,
  record_id uuid,
  action text NOT NULL CONSTRAINT audit_logs_action_check CHECK (action IN ('create', 'update', 'delete')),
  old_values jsonb,
  new_values jsonb,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX audit_logs_school_created_idx ON public.audit_logs (school_id, created_at DESC);

-- ---------------------------------------------------------------------------
-- Who is calling. SECURITY DEFINER so that policies on `users` itself can use
-- them without recursing into those policies. A deactivated user (deleted_at
-- set) is nobody: every helper then answers null or false.

CREATE FUNCTION public.current_app_user_id() RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT u.id FROM public.users u
  WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
$$;

CREATE FUNCTION public.current_school_id() RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT u.school_id FROM public.users u
  WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
$$;

CREATE FUNCTION public.is_super_admin() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT coalesce((SELECT u.is_super_admin FROM public.users u
                   WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL), false)
$$;

-- The caller may read and write rows of this school.
CREATE FUNCTION public.can_access_school(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT p_school_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM public.users u
    WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
      AND (u.is_super_admin OR u.school_id = p_school_id))
$$;

-- The caller is an active administrator of this school (or a super administrator).
CREATE FUNCTION public.is_school_admin(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT p_school_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM public.users u
    LEFT JOIN public.roles r ON r.id = u.role_id
    WHERE u.auth_id = auth.uid() AND u.deleted_at IS NULL
      AND (u.is_super_admin OR (u.school_id = p_school_id AND coalesce(r.is_admin, false))))
$$;

-- May change the school's profile and branding images.
CREATE FUNCTION public.can_manage_school_assets(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT public.is_school_admin(p_school_id)
$$;

-- May create, edit, deactivate and reactivate the school's user accounts.
CREATE FUNCTION public.can_manage_school_users(p_school_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT public.is_school_admin(p_school_id)
$$;

-- The request comes from a signed-in client through the REST gateway (as
-- opposed to a procedure running as the owner, or the service role).
CREATE FUNCTION public.is_client_request() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT current_user IN ('authenticated', 'anon')
$$;

-- The one refusal helper: a message meant for the user, SQLSTATE P0001.
CREATE FUNCTION public.refuse(p_message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = p_message;
END
$$;

CREATE FUNCTION public.require_school_access(p_school_id uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF NOT public.can_access_school(p_school_id) THEN
    PERFORM public.refuse('Nu aveți acces la această școală.');
  END IF;
END
$$;

-- Amounts in the Romanian money format: 12.345,60 RON.
CREATE FUNCTION public.format_ron(p_amount numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT translate(to_char(round(p_amount, 2), 'FM999,999,999,990.00'), ',.', '.,') || ' RON'
$$;

-- ---------------------------------------------------------------------------
-- Generic row triggers shared by every table.

CREATE FUNCTION public.touch_updated_at() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.updated_at := now();
  RETURN NEW;
END
$$;

-- Actor columns hold the caller's application user, whatever the client sent.
CREATE FUNCTION public.stamp_actor() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  actor uuid;
  row_json jsonb := to_jsonb(NEW);
BEGIN
  IF NOT public.is_client_request() THEN
    RETURN NEW;
  END IF;
  actor := public.current_app_user_id();
  IF TG_OP = 'INSERT' THEN
    IF row_json ? 'created_by' THEN
      NEW := jsonb_populate_record(NEW, jsonb_build_object('created_by', actor));
    END IF;
    IF row_json ? 'generated_by' THEN
      NEW := jsonb_populate_record(NEW, jsonb_build_object('generated_by', actor));
    END IF;
  ELSIF row_json ? 'created_by' THEN
    NEW := jsonb_populate_record(NEW, jsonb_build_object('created_by', to_jsonb(OLD) -> 'created_by'));
  END IF;
  IF row_json ? 'updated_by' THEN
    NEW := jsonb_populate_record(NEW, jsonb_build_object('updated_by', actor));
  END IF;
  RETURN NEW;
END
$$;

-- A row may only point at rows of its own school. Foreign keys are checked
-- without row-level security, so without this a client could link its rows
-- to another school's. Arguments: pairs of (column, referenced table).
CREATE FUNCTION public.check_same_school() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  row_json jsonb := to_jsonb(NEW);
  i int := 0;
  ref_id uuid;
  ref_school uuid;
  found_row boolean;
BEGIN
  WHILE i < TG_NARGS LOOP
    ref_id := nullif(row_json ->> TG_ARGV[i], '')::uuid;
    IF ref_id IS NOT NULL AND (TG_OP = 'INSERT'
        OR (to_jsonb(OLD) ->> TG_ARGV[i]) IS DISTINCT FROM (row_json ->> TG_ARGV[i])
        OR (to_jsonb(OLD) ->> 'school_id') IS DISTINCT FROM (row_json ->> 'school_id')) THEN
      EXECUTE format('SELECT true, school_id FROM public.%I WHERE id = $1', TG_ARGV[i + 1])
        INTO found_row, ref_school USING ref_id;
      -- Global rows (school_id null, e.g. shared templates) may be referenced by anyone.
      IF found_row AND ref_school IS NOT NULL AND ref_school IS DISTINCT FROM (row_json ->> 'school_id')::uuid THEN
        RAISE EXCEPTION USING ERRCODE = '23503',
          MESSAGE = format('%s.%s references a row of another school', TG_TABLE_NAME, TG_ARGV[i]);
      END IF;
    END IF;
    i := i + 2;
  END LOOP;
  RETURN NEW;
END
$$;

CREATE TRIGGER schools_touch BEFORE UPDATE ON public.schools FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at();
CREATE TRIGGER users_touch BEFORE UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at();

-- Members may record the app version of their school; only an administrator
-- changes the profile; only a super administrator archives a school.
CREATE FUNCTION public.guard_school_update() RETURNS trigger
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
CREATE TRIGGER schools_guard BEFORE UPDATE ON public.schools FOR EACH ROW EXECUTE FUNCTION public.guard_school_update();

-- Through REST nobody moves an account to another school, re-links it to
-- another login or grants super-administrator rights; a role must be one of
-- the user's school.
-- Runs as the caller (not SECURITY DEFINER): it must see the caller's role.
CREATE FUNCTION public.guard_user_row() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND public.is_client_request() THEN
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
  RETURN NEW;
END
$$;
CREATE TRIGGER users_guard BEFORE INSERT OR UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION public.guard_user_row();

-- ---------------------------------------------------------------------------
-- Row-level security of the tenant core.

ALTER TABLE public.schools ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.roles ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.users ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.audit_logs ENABLE ROW LEVEL SECURITY;

-- Policies read the caller once per statement (the sub-selects), not per row.
CREATE POLICY schools_select ON public.schools FOR SELECT TO authenticated
  USING (id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));
CREATE POLICY schools_update ON public.schools FOR UPDATE TO authenticated
  USING (id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()))
  WITH CHECK (id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));

CREATE POLICY roles_select ON public.roles FOR SELECT TO authenticated
  USING (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));

CREATE POLICY users_select ON public.users FOR SELECT TO authenticated
  USING (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));
CREATE POLICY users_update ON public.users FOR UPDATE TO authenticated
  USING (public.can_manage_school_users(school_id))
  WITH CHECK (public.can_manage_school_users(school_id));

CREATE POLICY audit_logs_select ON public.audit_logs FOR SELECT TO authenticated
  USING (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));
CREATE POLICY audit_logs_insert ON public.audit_logs FOR INSERT TO authenticated
  WITH CHECK ((school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()))
              AND user_id = (SELECT public.current_app_user_id()));

GRANT SELECT, UPDATE ON public.schools TO authenticated;
GRANT SELECT ON public.roles TO authenticated;
GRANT SELECT, UPDATE ON public.users TO authenticated;
GRANT SELECT, INSERT ON public.audit_logs TO authenticated;
GRANT ALL ON public.schools, public.roles, public.users, public.audit_logs TO service_role;

-- ---------------------------------------------------------------------------
-- Account checks the gateway makes.

-- False only for a deactivated user: the account has a users row and none is live.
CREATE FUNCTION public.auth_account_is_active(p_auth_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT NOT EXISTS (SELECT 1 FROM public.users WHERE auth_id = p_auth_id)
      OR EXISTS (SELECT 1 FROM public.users WHERE auth_id = p_auth_id AND deleted_at IS NULL)
$$;

-- The account has no users row at all (a school registration that failed
-- half-way), so signing up again with the same e-mail may reuse it.
CREATE FUNCTION public.auth_account_is_orphan(p_auth_id uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT NOT EXISTS (SELECT 1 FROM public.users WHERE auth_id = p_auth_id)
$$;

-- The users row of an account the gateway has just created for a school.
CREATE FUNCTION public.create_school_user_row(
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

-- ---------------------------------------------------------------------------
-- School sign-up: the school, its roles and its first administrator, all
-- together or nothing, for the caller's own account that has no school yet.

CREATE FUNCTION public.signup_school_and_admin(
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

-- What every new school needs besides its roles; later migrations add to it.
CREATE FUNCTION public.create_school_defaults(p_school_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  NULL;
END
$$;

-- Execute rights: helpers for the policies and the client's own checks are
-- open to signed-in users; the account checks only to the gateway's service role.
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
  public.current_app_user_id(), public.current_school_id(), public.is_super_admin(),
  public.can_access_school(uuid), public.is_school_admin(uuid),
  public.can_manage_school_assets(uuid), public.can_manage_school_users(uuid),
  public.is_client_request(), public.refuse(text), public.require_school_access(uuid),
  public.format_ron(numeric), public.touch_updated_at(), public.stamp_actor(),
  public.check_same_school(), public.guard_school_update(), public.guard_user_row()
  TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.signup_school_and_admin(text, text, text, text, text, text, text, text, uuid, text, text, text, text)
  TO authenticated;
GRANT EXECUTE ON FUNCTION public.auth_account_is_active(uuid), public.auth_account_is_orphan(uuid),
  public.create_school_user_row(uuid, uuid, text, text, text, text, uuid)
  TO service_role;
