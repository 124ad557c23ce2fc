-- Rules every school row follows, kept by triggers: timestamps, actor columns, references within the school, plausible dates, and client soft deletions that must match a row.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

CREATE OR REPLACE FUNCTION public.touch_updated_at() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  NEW.updated_at := now();
  RETURN NEW;
END
$$;

-- Actor columns hold the caller's application user, whatever the client sent.
CREATE OR REPLACE FUNCTION public.stamp_actor() RETURNS trigger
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
  ELSE
    IF row_json ? 'created_by' THEN
      NEW := jsonb_populate_record(NEW, jsonb_build_object('created_by', to_jsonb(OLD) -> 'created_by'));
    END IF;
    IF row_json ? 'generated_by' THEN
      NEW := jsonb_populate_record(NEW, jsonb_build_object('generated_by', to_jsonb(OLD) -> 'generated_by'));
    END IF;
  END IF;
  IF row_json ? 'updated_by' THEN
    NEW := jsonb_populate_record(NEW, jsonb_build_object('updated_by', actor));
  END IF;
  RETURN NEW;
END
$$;

-- A row may only point at rows of its own school. Foreign keys are checked
-- without row-level security, so without this a client could link its rows
-- to another school's. The check covers every reference to a school's row:
-- it reads the table's own foreign keys from the catalogue, so a column added
-- later is checked without anyone remembering to name it (the arguments some
-- triggers still carry are not read). A reference counts when the referenced table carries a school; rows
-- without a school (global templates) stay open to every school.
--
-- The columns that record who acted (created_by, updated_by, voided_by, ...)
-- name the caller's own user row, and a super administrator works in every
-- school: a reference to the caller's own row is accepted. Whether the caller
-- may write that school's rows at all is for row-level security to say (a
-- member writing into another school is refused there as a permission error).
CREATE OR REPLACE FUNCTION public.check_same_school() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  new_row jsonb := to_jsonb(NEW);
  old_row jsonb := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) END;
  own_school uuid := (new_row ->> 'school_id')::uuid;
  ref record;
  ref_value text;
  found_row boolean;
  ref_school uuid;
BEGIN
  FOR ref IN
    SELECT c.conname, a.attname AS column_name, c.confrelid::regclass AS ref_table, ra.attname AS ref_column,
           (SELECT relname FROM pg_class WHERE oid = c.confrelid) AS ref_table_name,
           format_type(ra.atttypid, ra.atttypmod) AS ref_type
      FROM pg_constraint c
      JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1]
      JOIN pg_attribute ra ON ra.attrelid = c.confrelid AND ra.attnum = c.confkey[1]
     WHERE c.conrelid = TG_RELID AND c.contype = 'f' AND cardinality(c.conkey) = 1
       AND c.confrelid <> 'public.schools'::regclass
       AND EXISTS (SELECT 1 FROM pg_attribute s
                    WHERE s.attrelid = c.confrelid AND s.attname = 'school_id' AND NOT s.attisdropped)
  LOOP
    ref_value := new_row ->> ref.column_name;
    CONTINUE WHEN ref_value IS NULL;
    -- An unchanged reference of a row that stays in its school was checked when it was written.
    CONTINUE WHEN TG_OP = 'UPDATE'
      AND (old_row ->> ref.column_name) IS NOT DISTINCT FROM ref_value
      AND (old_row ->> 'school_id') IS NOT DISTINCT FROM (new_row ->> 'school_id');
    found_row := false;
    EXECUTE format('SELECT true, school_id FROM %s WHERE %I = $1::%s', ref.ref_table, ref.ref_column, ref.ref_type)
      INTO found_row, ref_school USING ref_value;
    CONTINUE WHEN NOT coalesce(found_row, false) OR ref_school IS NULL OR ref_school IS NOT DISTINCT FROM own_school;
    CONTINUE WHEN ref.ref_table = 'public.users'::regclass
      AND ref_value::uuid IS NOT DISTINCT FROM public.current_app_user_id();
    -- Worded as the foreign key's own refusal of a missing row: another
    -- school's row is refused exactly as one that does not exist, so the
    -- answer does not confirm that the id is in use.
    RAISE EXCEPTION USING ERRCODE = '23503', CONSTRAINT = ref.conname, TABLE = TG_TABLE_NAME, COLUMN = ref.column_name,
      MESSAGE = format('insert or update on table "%s" violates foreign key constraint "%s"', TG_TABLE_NAME, ref.conname),
      -- (row-level security on the referenced table makes PostgreSQL leave the key out)
      DETAIL = format('Key is not present in table "%s".', ref.ref_table_name);
  END LOOP;
  RETURN NEW;
END
$$;

-- The schools' calendar day (Romania), whatever the server's time zone: what
-- every procedure and column default means by "today".
CREATE OR REPLACE FUNCTION public.local_today() RETURNS date
LANGUAGE sql STABLE AS $$
  SELECT (now() AT TIME ZONE 'Europe/Bucharest')::date
$$;
REVOKE EXECUTE ON FUNCTION public.local_today() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.local_today() TO authenticated, service_role;

CREATE OR REPLACE FUNCTION public.require_plausible_date(p_value date, p_what text DEFAULT NULL) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  -- 'infinity' and '-infinity' compare beyond every finite date.
  IF p_value < DATE '1900-01-01' OR p_value > DATE '2100-12-31' THEN
    RAISE EXCEPTION USING ERRCODE = '22023',
      MESSAGE = 'Data nu este validă: trebuie să fie între 01.01.1900 și 31.12.2100.',
      DETAIL = p_what;
  END IF;
END
$$;

CREATE OR REPLACE FUNCTION public.check_plausible_dates() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  new_row jsonb := to_jsonb(NEW);
  old_row jsonb := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) END;
  col record;
  value text;
BEGIN
  FOR col IN
    SELECT a.attname::text AS name, a.atttypid = 'date'::regtype AS is_date FROM pg_attribute a
     WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped
       AND a.atttypid IN ('date'::regtype, 'timestamp'::regtype, 'timestamptz'::regtype)
  LOOP
    value := new_row ->> col.name;
    CONTINUE WHEN value IS NULL OR value IS NOT DISTINCT FROM old_row ->> col.name;
    -- The JSON text of a date or timestamp reads back exactly (BC and infinities included).
    PERFORM public.require_plausible_date(CASE WHEN col.is_date THEN value::date ELSE value::timestamptz::date END,
                                          TG_TABLE_NAME || '.' || col.name);
  END LOOP;
  RETURN NEW;
END
$$;

CREATE OR REPLACE FUNCTION public.soft_delete_count_reset() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('sarvelin.soft_delete_rows.' || TG_TABLE_NAME, '0', true);
  RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION public.soft_delete_count_row() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  setting text := 'sarvelin.soft_delete_rows.' || TG_TABLE_NAME;
BEGIN
  PERFORM set_config(setting, (coalesce(nullif(current_setting(setting, true), ''), '0')::bigint + 1)::text, true);
  RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION public.soft_delete_require_match() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF public.is_client_request()
     AND coalesce(nullif(current_setting('sarvelin.soft_delete_rows.' || TG_TABLE_NAME, true), ''), '0') = '0' THEN
    PERFORM public.refuse('Înregistrarea nu a fost găsită sau nu mai poate fi modificată.');
  END IF;
  RETURN NULL;
END
$$;
