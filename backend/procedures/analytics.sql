-- Per-school consent to usage statistics and error reports, and the school's anonymous analytics id.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

CREATE OR REPLACE FUNCTION public.get_analytics_consent(p_school_id uuid)
RETURNS TABLE (analytics_enabled boolean, error_reporting_enabled boolean,
               last_consent_date timestamptz, user_id_hash text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF NOT public.can_access_school(p_school_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Nu aveți acces la această școală.';
  END IF;
  RETURN QUERY
  SELECT c.analytics_enabled, c.error_reporting_enabled, c.last_consent_date, c.user_id_hash
    FROM public.school_analytics_consent c WHERE c.school_id = p_school_id;
END
$$;

CREATE OR REPLACE FUNCTION public.update_analytics_consent(
  p_school_id uuid, p_analytics_enabled boolean, p_error_reporting_enabled boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM public.require_school_access(p_school_id);
  INSERT INTO public.school_analytics_consent AS c
    (school_id, analytics_enabled, error_reporting_enabled, last_consent_date, updated_by, updated_at)
  VALUES (p_school_id, coalesce(p_analytics_enabled, false), coalesce(p_error_reporting_enabled, false),
          now(), public.current_app_user_id(), now())
  ON CONFLICT (school_id) DO UPDATE
    SET analytics_enabled = EXCLUDED.analytics_enabled,
        error_reporting_enabled = EXCLUDED.error_reporting_enabled,
        last_consent_date = EXCLUDED.last_consent_date,
        updated_by = EXCLUDED.updated_by,
        updated_at = EXCLUDED.updated_at;
END
$$;

-- The anonymous id is set once; later calls keep the first one, so turning
-- analytics off and on again does not change it.
CREATE OR REPLACE FUNCTION public.set_analytics_user_hash(p_school_id uuid, p_user_hash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM public.require_school_access(p_school_id);
  IF p_user_hash IS NULL OR p_user_hash !~ '^[0-9a-f]{64}$' THEN
    PERFORM public.refuse('Identificator anonim invalid.');
  END IF;
  INSERT INTO public.school_analytics_consent AS c (school_id, user_id_hash)
  VALUES (p_school_id, p_user_hash)
  ON CONFLICT (school_id) DO UPDATE
    SET user_id_hash = coalesce(c.user_id_hash, EXCLUDED.user_id_hash), updated_at = now();
END
$$;

-- Consent to analytics and error reports is the administrator's; any member
-- may still store the school's anonymous id once (it changes no consent).
CREATE OR REPLACE FUNCTION public.guard_consent_change() RETURNS trigger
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

CREATE OR REPLACE FUNCTION analytics.collect_event(p_app_key text, p_app_version text, p_event_name text, p_props jsonb,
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

-- A school's request to delete its collected usage data: only its administrator
-- may ask; the events are found by the school's hash and deleted at once, both
-- consents are turned off (no consent date), and the request is recorded.
CREATE OR REPLACE FUNCTION public.request_analytics_data_deletion(p_school_id uuid) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  removed bigint;
BEGIN
  IF NOT public.is_school_admin(p_school_id) THEN
    PERFORM public.refuse('Doar administratorul școlii poate cere ștergerea datelor.');
  END IF;
  DELETE FROM analytics.events e
   WHERE e.school_id_hash = encode(sha256(convert_to(p_school_id::text, 'UTF8')), 'hex');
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
