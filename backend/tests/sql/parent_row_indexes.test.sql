-- A signed-in user's read of a row's children by the parent's id alone (as an
-- embedded list asks) finds them through an index, whatever other schools hold.
BEGIN;
SELECT tests.start(1);

SELECT tests.school('Școala I', 'admin@i.ro') AS school_a \gset
SELECT tests.populate(:'school_a') IS NOT NULL AS populated \gset
SELECT tests.admin_of(:'school_a') AS admin_a \gset

-- The tables whose plan, as the user, still scans the whole table.
CREATE FUNCTION pg_temp.scanned_tables() RETURNS text[]
LANGUAGE plpgsql AS $$
DECLARE
  r record;
  plan text;
  scanned text[] := '{}';
BEGIN
  FOR r IN SELECT * FROM (VALUES
      ('student_enrollments', 'student_id'), ('student_enrollments', 'group_id'),
      ('lessons', 'student_id'), ('student_invoices', 'student_id'), ('student_invoices', 'enrollment_id'),
      ('payment_schedule', 'student_invoice_id'), ('payments', 'student_id'), ('payments', 'student_invoice_id'),
      ('payment_allocations', 'payment_id'), ('payment_allocations', 'payment_schedule_id'),
      ('student_documents', 'student_id'), ('document_enrollments', 'document_id'),
      ('document_enrollments', 'enrollment_id'), ('student_group_history', 'student_id'),
      ('student_group_history', 'group_id')) AS t (tbl, col) LOOP
    EXECUTE format('EXPLAIN (FORMAT TEXT) SELECT * FROM public.%I WHERE %I = %L::uuid',
                   r.tbl, r.col, gen_random_uuid()) INTO plan;
    IF plan LIKE 'Seq Scan%' THEN
      scanned := scanned || (r.tbl || '.' || r.col);
    END IF;
  END LOOP;
  RETURN scanned;
END
$$;

SET LOCAL enable_seqscan = off;
SELECT tests.act_as(:'admin_a');
SELECT is(pg_temp.scanned_tables(), '{}'::text[], 'every read of children by their parent''s id uses an index');

SELECT * FROM finish();
ROLLBACK;
