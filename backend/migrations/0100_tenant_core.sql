-- Tenant core: schools, their roles and users, the audit trail, and the
-- helpers every row-level policy uses to find out who is calling.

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
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.current_school_id() RETURNS uuid
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.is_super_admin() RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The caller may read and write rows of this school.
CREATE FUNCTION public.can_access_school(p_school_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The caller is an active administrator of this school (or a super administrator).
CREATE FUNCTION public.is_school_admin(p_school_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- May change the school's profile and branding images.
CREATE FUNCTION public.can_manage_school_assets(p_school_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- May create, edit, deactivate and reactivate the school's user accounts.
CREATE FUNCTION public.can_manage_school_users(p_school_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The request comes from a signed-in client through the REST gateway (as
-- opposed to a procedure running as the owner, or the service role).
CREATE FUNCTION public.is_client_request() RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The one refusal helper: a message meant for the user, SQLSTATE P0001.
CREATE FUNCTION public.refuse(p_message text) RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.require_school_access(p_school_id uuid) RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Amounts in the Romanian money format: 12.345,60 RON.
CREATE FUNCTION public.format_ron(p_amount numeric) RETURNS text
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- ---------------------------------------------------------------------------
-- Generic row triggers shared by every table.

CREATE FUNCTION public.touch_updated_at() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Actor columns hold the caller's application user, whatever the client sent.
CREATE FUNCTION public.stamp_actor() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- A row may only point at rows of its own school. Foreign keys are checked
-- without row-level security, so without this a client could link its rows
-- to another school's. Arguments: pairs of (column, referenced table).
CREATE FUNCTION public.check_same_school() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE TRIGGER schools_touch BEFORE UPDATE ON public.schools FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at();
CREATE TRIGGER users_touch BEFORE UPDATE ON public.users FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at();

-- Members may record the app version of their school; only an administrator
-- changes the profile; only a super administrator archives a school.
CREATE FUNCTION public.guard_school_update() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER schools_guard BEFORE UPDATE ON public.schools FOR EACH ROW EXECUTE FUNCTION public.guard_school_update();

-- Through REST nobody moves an account to another school, re-links it to
-- another login or grants super-administrator rights; a role must be one of
-- the user's school.
-- Runs as the caller (not SECURITY DEFINER): it must see the caller's role.
CREATE FUNCTION public.guard_user_row() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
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
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The account has no users row at all (a school registration that failed
-- half-way), so signing up again with the same e-mail may reuse it.
CREATE FUNCTION public.auth_account_is_orphan(p_auth_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The users row of an account the gateway has just created for a school.
CREATE FUNCTION public.create_school_user_row(
  p_auth_id uuid, p_school_id uuid, p_email text, p_first_name text,
  p_last_name text, p_phone text, p_role_id uuid) RETURNS jsonb
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- ---------------------------------------------------------------------------
-- School sign-up: the school, its roles and its first administrator, all
-- together or nothing, for the caller's own account that has no school yet.

CREATE FUNCTION public.signup_school_and_admin(
  school_name text, school_cui text, school_reg_com text, school_address text,
  school_city text, school_county text, school_phone text, school_email text,
  admin_auth_id uuid, admin_email text, admin_first_name text, admin_last_name text,
  admin_phone text) RETURNS jsonb
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- What every new school needs besides its roles.
CREATE FUNCTION public.create_school_defaults(p_school_id uuid) RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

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
