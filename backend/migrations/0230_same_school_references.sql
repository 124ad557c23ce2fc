-- The same-school check covers every reference to a school's row: the
-- trigger reads the table's own foreign keys from the catalogue, so a column
-- added later is checked without anyone remembering to name it. Its body is
-- in backend/procedures/row_rules.sql.
--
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
