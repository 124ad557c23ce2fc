-- A soft deletion, deactivation or reactivation by a client that matches no
-- row (a wrong id, a row of another school, a preset that has meanwhile
-- become the default) is an error, not a silent success. Rows matched by one
-- statement are counted per table; a statement that set deleted_at and
-- matched nothing is refused. Bulk archiving of enrolments (a student
-- without enrolments) is not checked.

CREATE FUNCTION public.soft_delete_count_reset() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.soft_delete_count_row() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.soft_delete_require_match() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['users', 'categories', 'instructors', 'vehicles', 'payment_presets', 'series', 'groups', 'students'] LOOP
    EXECUTE format('CREATE TRIGGER %I BEFORE UPDATE OF deleted_at ON public.%I FOR EACH STATEMENT EXECUTE FUNCTION public.soft_delete_count_reset()', t || '_soft_delete_reset', t);
    EXECUTE format('CREATE TRIGGER %I AFTER UPDATE OF deleted_at ON public.%I FOR EACH ROW EXECUTE FUNCTION public.soft_delete_count_row()', t || '_soft_delete_count', t);
    EXECUTE format('CREATE TRIGGER %I AFTER UPDATE OF deleted_at ON public.%I FOR EACH STATEMENT EXECUTE FUNCTION public.soft_delete_require_match()', t || '_soft_delete_match', t);
  END LOOP;
END
$$;

GRANT EXECUTE ON FUNCTION public.soft_delete_count_reset(), public.soft_delete_count_row(), public.soft_delete_require_match()
  TO authenticated, service_role;
