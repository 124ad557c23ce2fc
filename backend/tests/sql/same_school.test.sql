-- A row of one school never references a row of another, whatever the
-- column: driven by the catalogue's foreign keys, so a column added later
-- without the same-school check fails here.
BEGIN;
SELECT tests.start(8);

SELECT tests.school('Școala R', 'admin@r.ro') AS school_a \gset
SELECT tests.school('Școala S', 'admin@s.ro') AS school_b \gset
SELECT tests.populate(:'school_a') AS rows_a \gset
SELECT tests.populate(:'school_b') IS NOT NULL AS populated_b \gset
SELECT tests.member(:'school_a', 'secretar@r.ro') AS member_a \gset
SELECT id AS member_a_user FROM users WHERE auth_id = :'member_a' \gset
SELECT id AS admin_b_user FROM users WHERE auth_id = tests.admin_of(:'school_b') \gset

-- Every foreign key from a table that carries a school to another table
-- that carries one (references to the schools table are the school itself).
CREATE TEMP VIEW school_references AS
SELECT src.relname::text AS tbl, a.attname::text AS col, dst.relname::text AS ref, ra.attname::text AS ref_col
  FROM pg_constraint c
  JOIN pg_class src ON src.oid = c.conrelid
  JOIN pg_class dst ON dst.oid = c.confrelid
  JOIN pg_namespace n ON n.oid = src.relnamespace
  JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = ANY (c.conkey)
  JOIN pg_attribute ra ON ra.attrelid = c.confrelid AND ra.attnum = c.confkey[array_position(c.conkey, a.attnum)]
 WHERE n.nspname = 'public' AND c.contype = 'f' AND dst.relname <> 'schools'
   AND EXISTS (SELECT 1 FROM pg_attribute s WHERE s.attrelid = c.conrelid AND s.attname = 'school_id' AND NOT s.attisdropped)
   AND EXISTS (SELECT 1 FROM pg_attribute s WHERE s.attrelid = c.confrelid AND s.attname = 'school_id' AND NOT s.attisdropped);

SELECT ok((SELECT count(*) FROM school_references) >= 40
          AND EXISTS (SELECT 1 FROM school_references WHERE tbl = 'lessons' AND col = 'instructor_user_id'),
          'the catalogue lists the references to a school''s rows, lessons.instructor_user_id among them');

-- Points one row of school `p_from` in `p_tbl` at a row of school `p_to`,
-- by changing a row or by inserting a copy of it; answers the SQLSTATE of
-- the refusal, or why nothing was refused.
CREATE FUNCTION pg_temp.point_across(p_tbl text, p_col text, p_ref text, p_ref_col text,
                                     p_from uuid, p_to uuid, p_insert boolean) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  target text;
  n bigint;
BEGIN
  EXECUTE format('SELECT %I::text FROM public.%I WHERE school_id = $1 LIMIT 1', p_ref_col, p_ref) INTO target USING p_to;
  IF target IS NULL THEN
    RETURN 'no row of the other school in ' || p_ref;
  END IF;
  IF p_insert THEN
    EXECUTE format('INSERT INTO public.%1$I SELECT (jsonb_populate_record(NULL::public.%1$I, to_jsonb(r) || jsonb_build_object(%2$L, $2))).* '
                   'FROM public.%1$I r WHERE school_id = $1 LIMIT 1', p_tbl, p_col) USING p_from, target;
  ELSE
    EXECUTE format('UPDATE public.%1$I SET %2$I = (SELECT %3$I FROM public.%4$I WHERE %3$I::text = $2) '
                   'WHERE ctid = (SELECT ctid FROM public.%1$I WHERE school_id = $1 LIMIT 1)', p_tbl, p_col, p_ref_col, p_ref)
      USING p_from, target;
  END IF;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN CASE WHEN n = 0 THEN 'no row of this school' ELSE 'accepted' END;
EXCEPTION WHEN OTHERS THEN
  RETURN SQLSTATE;
END
$$;

-- Refused as a foreign-key error, or by a table's own rule that fires first
-- (a group keeps its series; a user's role belongs to their school).
SELECT is((SELECT string_agg(tbl || '.' || col || ': ' || outcome, ', ' ORDER BY tbl, col)
             FROM (SELECT *, pg_temp.point_across(tbl, col, ref, ref_col, :'school_a', :'school_b', false) AS outcome
                     FROM school_references) r
            WHERE outcome NOT IN ('23503', 'P0001')),
          NULL, 'no row of a school can be changed to reference another school''s row, in any column');
SELECT is((SELECT string_agg(tbl || '.' || col || ': ' || outcome, ', ' ORDER BY tbl, col)
             FROM (SELECT *, pg_temp.point_across(tbl, col, ref, ref_col, :'school_a', :'school_b', true) AS outcome
                     FROM school_references) r
            WHERE outcome NOT IN ('23503', 'P0001')),
          NULL, 'no row can be inserted that references another school''s row, in any column');

SELECT is((SELECT string_agg(DISTINCT tbl, ', ') FROM school_references r
            WHERE NOT EXISTS (SELECT 1 FROM pg_trigger t JOIN pg_proc p ON p.oid = t.tgfoid
                               WHERE t.tgrelid = ('public.' || quote_ident(r.tbl))::regclass AND p.proname = 'check_same_school'
                                 AND t.tgtype & 2 <> 0 AND t.tgtype & 4 <> 0 AND t.tgtype & 16 <> 0)),
          NULL, 'every such table runs the same-school check before each insert and update');

-- As the signed-in administrator of A, through the columns a client writes.
SELECT tests.act_as(tests.admin_of(:'school_a'));
SELECT throws_ok(format('INSERT INTO lessons (school_id, student_id, instructor_user_id, lesson_type) VALUES (%L, %L, %L, ''practical'')',
                        :'school_a', :'rows_a'::jsonb ->> 'students',
                        :'admin_b_user'),
                 '23503', 'insert or update on table "lessons" violates foreign key constraint "lessons_instructor_user_id_fkey"',
                 'a lesson of A cannot name a user of B as its instructor, refused as if B''s user did not exist');
SELECT tests.act_as_owner();

-- A super administrator of A works in B: the actor columns name them, and
-- that is the only user of another school B's rows may name.
UPDATE users SET is_super_admin = true WHERE auth_id = tests.admin_of(:'school_a');
SELECT tests.act_as(tests.admin_of(:'school_a'));
SELECT lives_ok(format('INSERT INTO students (school_id, first_name, last_name) VALUES (%L, ''Elev'', ''Nou'')', :'school_b'),
                'a super administrator adds a student to another school, stamped as its author');
SELECT is((SELECT created_by FROM students WHERE school_id = :'school_b' AND last_name = 'Nou'),
          (SELECT id FROM users WHERE auth_id = tests.admin_of(:'school_a')), 'and the student names them as its author');
SELECT throws_ok(format('INSERT INTO lessons (school_id, student_id, instructor_user_id, lesson_type) VALUES (%L, %L, %L, ''theory'')',
                        :'school_b', (SELECT id FROM students WHERE school_id = :'school_b' AND last_name = 'Nou'),
                        :'member_a_user'),
                 '23503', NULL, 'but not another user of their own school');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
