-- The same-school check covers every reference to a school's row. The
-- trigger no longer lists its columns: it reads the table's own foreign keys
-- from the catalogue, so a column added later is checked without anyone
-- remembering to name it (the arguments of the earlier triggers are no longer
-- read). A reference counts when the referenced table carries a school; rows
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

-- Every table of a school that references another school-owned table gets
-- the check (those that had it keep their trigger).
DO $$
DECLARE
  t record;
BEGIN
  FOR t IN
    SELECT DISTINCT c.conrelid::regclass AS tbl, cl.relname
      FROM pg_constraint c
      JOIN pg_class cl ON cl.oid = c.conrelid
      JOIN pg_namespace n ON n.oid = cl.relnamespace
     WHERE n.nspname = 'public' AND c.contype = 'f' AND c.confrelid <> 'public.schools'::regclass
       AND EXISTS (SELECT 1 FROM pg_attribute s WHERE s.attrelid = c.conrelid AND s.attname = 'school_id' AND NOT s.attisdropped)
       AND EXISTS (SELECT 1 FROM pg_attribute s WHERE s.attrelid = c.confrelid AND s.attname = 'school_id' AND NOT s.attisdropped)
       AND NOT EXISTS (SELECT 1 FROM pg_trigger tg JOIN pg_proc p ON p.oid = tg.tgfoid
                        WHERE tg.tgrelid = c.conrelid AND p.proname = 'check_same_school')
  LOOP
    EXECUTE format('CREATE TRIGGER %I BEFORE INSERT OR UPDATE ON %s FOR EACH ROW EXECUTE FUNCTION public.check_same_school()',
                   t.relname || '_same_school', t.tbl);
  END LOOP;
END
$$;
