-- Per-school consent to usage statistics and error reports, and the school's
-- anonymous analytics id. Read and written only through the procedures.

CREATE TABLE public.school_analytics_consent (
  school_id uuid PRIMARY KEY CONSTRAINT school_analytics_consent_school_id_fkey REFERENCES public.schools (id),
  analytics_enabled boolean NOT NULL DEFAULT false,
  error_reporting_enabled boolean NOT NULL DEFAULT false,
  last_consent_date timestamptz,
  user_id_hash text CONSTRAINT school_analytics_consent_user_id_hash_check CHECK (user_id_hash ~ '^[0-9a-f]{64}$'),
  updated_by uuid CONSTRAINT school_analytics_consent_updated_by_fkey REFERENCES public.users (id),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE FUNCTION public.get_analytics_consent(p_school_id uuid)
RETURNS TABLE (analytics_enabled boolean, error_reporting_enabled boolean,
               last_consent_date timestamptz, user_id_hash text)
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.update_analytics_consent(
  p_school_id uuid, p_analytics_enabled boolean, p_error_reporting_enabled boolean) RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The anonymous id is set once; later calls keep the first one, so turning
-- analytics off and on again does not change it.
CREATE FUNCTION public.set_analytics_user_hash(p_school_id uuid, p_user_hash text) RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

GRANT EXECUTE ON FUNCTION
  public.get_analytics_consent(uuid),
  public.update_analytics_consent(uuid, boolean, boolean),
  public.set_analytics_user_hash(uuid, text)
  TO authenticated, service_role;
