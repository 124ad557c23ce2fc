-- Isolation between schools, driven by the catalogue: every table of the
-- public schema is checked, so a table added later without row-level
-- security (or without fixture rows here) fails this test.
BEGIN;
SELECT tests.start(13);

SELECT tests.school('Școala A', 'admin@a.ro') AS school_a \gset
SELECT tests.school('Școala B', 'admin@b.ro') AS school_b \gset
SELECT tests.populate(:'school_a') AS rows_a \gset
SELECT tests.populate(:'school_b') AS rows_b \gset

-- Tables that hold no school's rows: read by every signed-in user.
CREATE TEMP TABLE global_tables (name text) ON COMMIT DROP;
INSERT INTO global_tables VALUES ('document_template_types');
GRANT SELECT ON global_tables TO authenticated;

-- How to find school B's rows in each table.
CREATE TEMP VIEW tenant_tables AS
SELECT c.relname AS name,
       CASE WHEN c.relname = 'schools' THEN 'id' ELSE 'school_id' END AS tenant_column
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')
   AND c.relname NOT IN (SELECT name FROM global_tables);
GRANT SELECT ON tenant_tables TO authenticated;

SELECT is((SELECT string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
            WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') AND NOT c.relrowsecurity),
          NULL, 'every table has row-level security enabled');

SELECT is((SELECT string_agg(t.name, ', ' ORDER BY t.name) FROM tenant_tables t
            WHERE NOT EXISTS (SELECT 1 FROM information_schema.columns col
                               WHERE col.table_schema = 'public' AND col.table_name = t.name
                                 AND col.column_name = t.tenant_column)),
          NULL, 'every table but the global ones carries its school');

-- Functions: an anonymous caller runs none of ours, and the procedures that
-- run with the owner's rights are exactly those meant for signed-in users.
SELECT is((SELECT string_agg(p.proname, ', ' ORDER BY p.proname) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
            WHERE n.nspname = 'public' AND has_function_privilege('anon', p.oid, 'EXECUTE')),
          NULL, 'no function of the public schema is open to anonymous callers');
SELECT is((SELECT array_agg(p.proname::text ORDER BY p.proname) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
            WHERE n.nspname = 'public' AND p.prosecdef AND p.prorettype <> 'trigger'::regtype
              AND has_function_privilege('authenticated', p.oid, 'EXECUTE')),
          ARRAY['auto_create_next_group', 'can_access_school', 'can_do_office_work', 'can_manage_school_assets', 'can_manage_school_users',
                'current_app_user_id', 'current_school_id', 'get_analytics_consent', 'get_next_group_number',
                'get_school_payment_totals', 'is_school_admin', 'is_super_admin', 'next_group_with_room', 'next_invoice_number',
                'proposed_registration_number', 'record_payment', 'refresh_payment_schedule_statuses',
                'request_analytics_data_deletion', 'role_is_admin',
                'school_keeps_another_admin', 'set_analytics_user_hash',
                'signup_school_and_admin', 'soft_delete_document', 'undo_enrollment_withdrawal',
                'update_analytics_consent', 'void_payment', 'withdraw_enrollment'],
          'signed-in users run exactly the intended procedures with the owner''s rights');

-- The fixture must cover every table, or the checks below prove nothing.
CREATE FUNCTION pg_temp.rows_of(p_table text, p_column text, p_school uuid) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE n bigint;
BEGIN
  EXECUTE format('SELECT count(*) FROM public.%I WHERE %I = $1', p_table, p_column) INTO n USING p_school;
  RETURN n;
END $$;
SELECT is((SELECT string_agg(name, ', ' ORDER BY name) FROM tenant_tables
            WHERE pg_temp.rows_of(name, tenant_column, :'school_b') = 0),
          NULL, 'school B has rows in every table');

-- What a user of school A gets from school B's rows: reads, counts, updates, deletes.
CREATE FUNCTION pg_temp.reach(p_table text, p_column text, p_school uuid, p_action text) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE n bigint;
BEGIN
  IF p_action = 'read' THEN
    EXECUTE format('SELECT count(*) FROM (SELECT * FROM public.%I WHERE %I = $1) seen', p_table, p_column) INTO n USING p_school;
  ELSIF p_action = 'update' THEN
    EXECUTE format('UPDATE public.%I SET %I = %I WHERE %I = $1', p_table, p_column, p_column, p_column) USING p_school;
    GET DIAGNOSTICS n = ROW_COUNT;
  ELSE
    EXECUTE format('DELETE FROM public.%I WHERE %I = $1', p_table, p_column) USING p_school;
    GET DIAGNOSTICS n = ROW_COUNT;
  END IF;
  RETURN n;
EXCEPTION WHEN insufficient_privilege THEN
  RETURN 0;  -- refused outright: nothing reached either
END $$;
GRANT EXECUTE ON FUNCTION pg_temp.reach(text, text, uuid, text) TO authenticated, anon;
GRANT SELECT ON tenant_tables, global_tables TO anon;

-- Inserting a row that claims school B.
CREATE FUNCTION pg_temp.insert_refused(p_table text, p_column text, p_school uuid) RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE format('INSERT INTO public.%I (%I) VALUES ($1)', p_table, p_column) USING p_school;
  RETURN false;
EXCEPTION WHEN insufficient_privilege OR foreign_key_violation THEN
  RETURN true;
END $$;
GRANT EXECUTE ON FUNCTION pg_temp.insert_refused(text, text, uuid) TO authenticated;

SELECT tests.act_as(tests.admin_of(:'school_a'));
SELECT is((SELECT string_agg(name, ', ' ORDER BY name) FROM tenant_tables
            WHERE pg_temp.reach(name, tenant_column, :'school_b', 'read') > 0),
          NULL, 'an admin of A reads and counts nothing of B in any table');
SELECT is((SELECT string_agg(name, ', ' ORDER BY name) FROM tenant_tables
            WHERE pg_temp.reach(name, tenant_column, :'school_b', 'update') > 0),
          NULL, 'an admin of A updates nothing of B in any table');
SELECT is((SELECT string_agg(name, ', ' ORDER BY name) FROM tenant_tables
            WHERE pg_temp.reach(name, tenant_column, :'school_b', 'delete') > 0),
          NULL, 'an admin of A deletes nothing of B in any table');
SELECT is((SELECT string_agg(name, ', ' ORDER BY name) FROM tenant_tables
            WHERE NOT pg_temp.insert_refused(name, tenant_column, :'school_b')),
          NULL, 'an admin of A inserts nothing into B in any table');
SELECT tests.act_as_owner();

-- Every procedure refuses to act on school B for a user of school A.
SELECT (SELECT id FROM payments WHERE school_id = :'school_b') AS payment_b,
       (SELECT id FROM student_invoices WHERE school_id = :'school_b') AS invoice_b \gset
SELECT tests.act_as(tests.admin_of(:'school_a'));
SELECT is((SELECT string_agg(call, E'\n') FROM unnest(ARRAY[
             format('SELECT public.next_invoice_number(%L)', :'school_b'),
             format('SELECT public.record_payment(%L, %L, 1, public.local_today(), ''cash'', NULL, NULL, NULL)', :'school_b', :'invoice_b'),
             format('SELECT public.record_payment(%L, %L, 1, public.local_today(), ''cash'', NULL, NULL, NULL)', :'school_a', :'invoice_b'),
             format('SELECT public.void_payment(%L, ''x'')', :'payment_b'),
             format('SELECT public.refresh_payment_schedule_statuses(%L)', :'school_b'),
             format('SELECT * FROM public.get_school_payment_totals(%L, public.local_today())', :'school_b'),
             format('SELECT public.withdraw_enrollment(%L, public.local_today(), ''x'')', :'rows_b'::jsonb ->> 'student_enrollments'),
             format('SELECT public.undo_enrollment_withdrawal(%L)', :'rows_b'::jsonb ->> 'student_enrollments'),
             format('SELECT public.get_next_group_number(%L)', :'rows_b'::jsonb ->> 'series'),
             format('SELECT public.auto_create_next_group(%L, %L, 10)', :'rows_b'::jsonb ->> 'series', :'school_b'),
             format('SELECT public.auto_create_next_group(%L, %L, 10)', :'rows_b'::jsonb ->> 'series', :'school_a'),
             format('SELECT public.soft_delete_document(%L)', :'rows_b'::jsonb ->> 'student_documents'),
             format('SELECT * FROM public.get_analytics_consent(%L)', :'school_b'),
             format('SELECT public.update_analytics_consent(%L, true, true)', :'school_b'),
             format('SELECT public.set_analytics_user_hash(%L, %L)', :'school_b', repeat('c', 64))
           ]) AS call WHERE tests.error_of(call) NOT LIKE 'P0001%'),
          NULL, 'every procedure refuses to act for another school');
SELECT tests.act_as_owner();

-- Rows of A cannot point at rows of B (foreign keys are checked without row-level security).
SELECT tests.act_as(tests.admin_of(:'school_a'));
SELECT throws_ok(format('INSERT INTO student_enrollments (school_id, student_id, category_id) VALUES (%L, %L, %L)',
                        :'school_a', :'rows_a'::jsonb ->> 'students', :'rows_b'::jsonb ->> 'categories'),
                 '23503', NULL, 'an enrolment of A cannot use a service of B');
SELECT tests.act_as_owner();

-- Without a sign-in: nothing at all.
SET LOCAL ROLE anon;
SELECT is((SELECT string_agg(name, ', ' ORDER BY name) FROM tenant_tables
            WHERE pg_temp.reach(name, tenant_column, :'school_b', 'read') > 0
               OR pg_temp.reach(name, tenant_column, :'school_a', 'read') > 0),
          NULL, 'an anonymous caller reads nothing of any school');
SELECT tests.act_as_owner();

-- A super administrator acts for any school.
UPDATE users SET is_super_admin = true WHERE auth_id = tests.admin_of(:'school_a');
SELECT tests.act_as(tests.admin_of(:'school_a'));
SELECT is((SELECT string_agg(name, ', ' ORDER BY name) FROM tenant_tables
            WHERE pg_temp.reach(name, tenant_column, :'school_b', 'read') = 0),
          NULL, 'a super administrator reads every table of another school');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
