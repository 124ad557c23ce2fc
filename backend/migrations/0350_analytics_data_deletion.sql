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
-- A school's administrators (and a super administrator) may see the school's requests; only
-- the procedure writes them.
GRANT SELECT ON public.analytics_deletion_requests TO authenticated;
GRANT ALL ON public.analytics_deletion_requests TO service_role;
CREATE POLICY analytics_deletion_requests_select ON public.analytics_deletion_requests FOR SELECT TO authenticated
  USING ((SELECT public.is_school_admin(school_id)) OR (SELECT public.is_super_admin()));
-- The same guards as every other table of a school: plausible dates, and the requester a
-- user of the same school.
CREATE TRIGGER _plausible_dates BEFORE INSERT OR UPDATE ON public.analytics_deletion_requests
  FOR EACH ROW EXECUTE FUNCTION public.check_plausible_dates();
CREATE TRIGGER analytics_deletion_requests_same_school BEFORE INSERT OR UPDATE ON public.analytics_deletion_requests
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school();

CREATE FUNCTION public.request_analytics_data_deletion(p_school_id uuid) RETURNS bigint
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

REVOKE ALL ON FUNCTION public.request_analytics_data_deletion(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.request_analytics_data_deletion(uuid) TO authenticated, service_role;
