-- A school's request to delete the usage data collected about it, recorded
-- with the number of events removed. The procedure's body lives in
-- backend/procedures/analytics.sql; this first body is replaced by it.

CREATE TABLE public.analytics_deletion_requests (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT analytics_deletion_requests_school_id_fkey REFERENCES public.schools (id),
  requested_by uuid CONSTRAINT analytics_deletion_requests_requested_by_fkey REFERENCES public.users (id),
  requested_at timestamptz NOT NULL DEFAULT now(),
  events_deleted bigint NOT NULL
);
ALTER TABLE public.analytics_deletion_requests ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.analytics_deletion_requests FROM PUBLIC, anon, authenticated;

CREATE FUNCTION public.request_analytics_data_deletion(p_school_id uuid) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  removed bigint;
BEGIN
  IF NOT public.is_school_admin(p_school_id) THEN
    PERFORM public.refuse('Doar administratorul școlii poate cere ștergerea datelor.');
  END IF;
  DELETE FROM analytics.events
   WHERE school_id_hash = encode(sha256(convert_to(p_school_id::text, 'UTF8')), 'hex');
  GET DIAGNOSTICS removed = ROW_COUNT;
  INSERT INTO public.school_analytics_consent AS c
    (school_id, analytics_enabled, error_reporting_enabled, last_consent_date, updated_by, updated_at)
  VALUES (p_school_id, false, false, NULL, public.current_app_user_id(), now())
  ON CONFLICT (school_id) DO UPDATE
    SET analytics_enabled = false, error_reporting_enabled = false, last_consent_date = NULL,
        updated_by = EXCLUDED.updated_by, updated_at = EXCLUDED.updated_at;
  INSERT INTO public.analytics_deletion_requests (school_id, requested_by, events_deleted)
  VALUES (p_school_id, public.current_app_user_id(), removed);
  RETURN removed;
END
$$;

REVOKE ALL ON FUNCTION public.request_analytics_data_deletion(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.request_analytics_data_deletion(uuid) TO authenticated, service_role;
