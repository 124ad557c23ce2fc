-- "Today" is the schools' calendar day in Bucharest, whatever TimeZone the
-- server runs in: the web interface decides dates in the user's local time,
-- and the procedures and column defaults must agree with it. A server zone
-- behind Bucharest (Etc/GMT+12) or ahead of it (Pacific/Kiritimati) has
-- another date for part of every day; between the two, every hour of the day
-- has one that differs.
BEGIN;
SELECT tests.start(9);

SELECT tests.school('Școala Z', 'admin@z.ro') AS school \gset

-- The date a browser in Bucharest reads at this instant.
SET LOCAL timezone = 'Europe/Bucharest';
SELECT current_date AS bucharest_today \gset

CREATE FUNCTION pg_temp.today_in_server_zone(p_zone text) RETURNS date
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('timezone', p_zone, true);
  RETURN public.local_today();
END
$$;
SELECT results_eq($$SELECT pg_temp.today_in_server_zone(z) FROM unnest(ARRAY['UTC', 'Etc/GMT+12', 'Pacific/Kiritimati']) z$$,
                  format('VALUES (%1$L::date), (%1$L::date), (%1$L::date)', :'bucharest_today'),
                  'local_today() is Bucharest''s date whatever the session''s time zone');

-- Nothing of the database decides "today" by the server's zone.
SELECT is((SELECT string_agg(c.relname || '.' || a.attname, ', ' ORDER BY c.relname, a.attname)
             FROM pg_attrdef d JOIN pg_class c ON c.oid = d.adrelid JOIN pg_namespace n ON n.oid = c.relnamespace
             JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum
            WHERE n.nspname = 'public' AND pg_get_expr(d.adbin, d.adrelid) ILIKE '%current_date%'),
          NULL, 'no column default is the server''s current_date');
SELECT is((SELECT string_agg(p.proname, ', ' ORDER BY p.proname) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
            WHERE n.nspname = 'public' AND p.prosrc ~* '\mcurrent_date\M'),
          NULL, 'no procedure reads the server''s current_date');

-- Rows written in a server zone behind Bucharest are dated Bucharest's today.
SET LOCAL timezone = 'Etc/GMT+12';
SELECT tests.populate(:'school') AS fixture \gset
SELECT (:'fixture'::jsonb ->> 'student_enrollments') AS enrollment, (:'fixture'::jsonb ->> 'student_invoices') AS invoice \gset
SELECT results_eq(format($$SELECT (SELECT enrollment_date FROM student_enrollments WHERE id = %1$L),
                                  (SELECT lesson_date FROM lessons WHERE enrollment_id = %1$L),
                                  (SELECT invoice_date FROM student_invoices WHERE id = %2$L)$$, :'enrollment', :'invoice'),
                  format('VALUES (%1$L::date, %1$L::date, %1$L::date)', :'bucharest_today'),
                  'enrolment, lesson and invoice dates default to Bucharest''s today');

-- Instalment statuses turn overdue on Bucharest's calendar, in either zone.
INSERT INTO student_invoices (school_id, student_id, invoice_number, base_price, total_price)
SELECT :'school', student_id, 'Z-2', 300, 300 FROM student_enrollments WHERE id = :'enrollment'
RETURNING id AS status_invoice \gset
INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date) VALUES
  (:'school', :'status_invoice', 1, 100, :'bucharest_today'::date - 1), (:'school', :'status_invoice', 2, 100, :'bucharest_today'),
  (:'school', :'status_invoice', 3, 100, :'bucharest_today'::date + 1);
SELECT tests.act_as(tests.admin_of(:'school'));
SET LOCAL timezone = 'Pacific/Kiritimati';
SELECT public.refresh_payment_schedule_statuses(:'school') IS NOT NULL AS refreshed \gset
SELECT is((SELECT string_agg(installment_number || ':' || status, ' ' ORDER BY installment_number) FROM payment_schedule
            WHERE student_invoice_id = :'status_invoice'),
          '1:overdue 2:pending 3:pending', 'a server zone ahead of Bucharest does not make today''s instalment overdue');
SET LOCAL timezone = 'Etc/GMT+12';
SELECT public.refresh_payment_schedule_statuses(:'school') IS NOT NULL AS refreshed \gset
SELECT is((SELECT string_agg(installment_number || ':' || status, ' ' ORDER BY installment_number) FROM payment_schedule
            WHERE student_invoice_id = :'status_invoice'),
          '1:overdue 2:pending 3:pending', 'a server zone behind Bucharest still sees yesterday''s instalment overdue');

-- A withdrawal dated Bucharest's today is accepted, its tomorrow refused.
SET LOCAL timezone = 'Pacific/Kiritimati';
SELECT throws_ok(format('SELECT public.withdraw_enrollment(%L, %L::date + 1, ''mutare'')', :'enrollment', :'bucharest_today'),
                 'P0001', 'Data retragerii nu poate fi în viitor.', 'Bucharest''s tomorrow is in the future in a zone ahead of it');
SET LOCAL timezone = 'Etc/GMT+12';
SELECT lives_ok(format('SELECT public.withdraw_enrollment(%L, %L, ''S-a mutat'')', :'enrollment', :'bucharest_today'),
                'Bucharest''s today is accepted in a zone behind it');
SELECT is((SELECT withdrawn_on FROM student_enrollments WHERE id = :'enrollment'), :'bucharest_today'::date,
          'the withdrawal is dated Bucharest''s today');

SELECT * FROM finish();
ROLLBACK;
