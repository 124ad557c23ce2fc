-- Dates a school records lie between 1900 and 2100: no infinities, no dates
-- from antiquity or the far future. A date outside that range is refused with
-- SQLSTATE 22023 and a Romanian message the web interface shows as it is.
-- Every date and timestamp column of the public schema is checked by one
-- trigger that reads the table's columns from the catalogue, so a column
-- added later is covered too; the procedures check their date arguments
-- before anything else. Values already stored are checked again only when
-- they change.

CREATE FUNCTION public.require_plausible_date(p_value date, p_what text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
REVOKE EXECUTE ON FUNCTION public.require_plausible_date(date, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.require_plausible_date(date, text) TO authenticated, service_role;

CREATE FUNCTION public.check_plausible_dates() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
REVOKE EXECUTE ON FUNCTION public.check_plausible_dates() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.check_plausible_dates() TO authenticated, service_role;

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN
    SELECT DISTINCT c.oid::regclass AS tbl
      FROM pg_class c
      JOIN pg_namespace n ON n.oid = c.relnamespace
      JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
     WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')
       AND a.atttypid IN ('date'::regtype, 'timestamp'::regtype, 'timestamptz'::regtype)
  LOOP
    -- BEFORE triggers fire in name order: the leading underscore puts this one
    -- ahead of the table's own rules, which should not reason about such a date.
    EXECUTE format('CREATE TRIGGER _plausible_dates BEFORE INSERT OR UPDATE ON %s FOR EACH ROW EXECUTE FUNCTION public.check_plausible_dates()',
                   t.tbl);
  END LOOP;
END
$$;
