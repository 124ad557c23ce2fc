-- The demo data loads twice without change, and its administrator can sign in and work.
BEGIN;
SELECT tests.start(11);

\ir ../../seed/demo.sql
SELECT count(*) AS payments_once FROM payments \gset
\ir ../../seed/demo.sql
SELECT is((SELECT count(*) FROM payments), :'payments_once'::bigint, 'loading the demo again adds nothing');
-- A load on a later day: the demo's dates are counted back from the day of loading.
CREATE OR REPLACE FUNCTION public.local_today() RETURNS date
LANGUAGE sql STABLE AS $$ SELECT (now() AT TIME ZONE 'Europe/Bucharest')::date + 1 $$;
\ir ../../seed/demo.sql
SELECT is((SELECT count(*) FROM payments), :'payments_once'::bigint, 'loading the demo on a later day adds nothing either');

SELECT ok((SELECT encrypted_password ~ '^\$2[ab]\$' AND crypt('SarvelinDemo2026', encrypted_password) = encrypted_password
             FROM auth.users WHERE email = 'admin@scoala-demo.ro'),
          'the administrator''s password is a bcrypt hash of the demo password');

SELECT tests.act_as((SELECT id FROM auth.users WHERE email = 'admin@scoala-demo.ro'));
SELECT ok(public.can_manage_school_users(current_school_id()), 'the demo login is an administrator of the demo school');
SELECT is((SELECT count(*)::int FROM students), 60, 'the demo school has sixty students');
SELECT is((SELECT count(*)::int FROM students
            WHERE cnp !~ '^[1-8][0-9]{12}$'
               OR right(cnp, 1)::int <> (SELECT CASE WHEN r = 10 THEN 1 ELSE r END
                                           FROM (SELECT sum(substr(cnp, i, 1)::int * substr('279146358279', i, 1)::int) % 11 AS r
                                                   FROM generate_series(1, 12) AS i) AS t)),
          0, 'every CNP has its control digit right');
SELECT ok((SELECT count(DISTINCT category_id) >= 4 AND count(DISTINCT group_id) >= 3 FROM student_enrollments),
          'enrolments in several services and groups');
SELECT ok((SELECT bool_or(paid_amount = amount) AND bool_or(paid_amount > 0 AND paid_amount < amount)
                  AND bool_or(paid_amount = 0 AND due_date >= public.local_today()) AND bool_or(paid_amount < amount AND due_date < public.local_today())
                  AND min(s.invoice_date) <= public.local_today() - 400
             FROM payment_schedule ps JOIN student_invoices s ON s.id = ps.student_invoice_id),
          'instalments paid, partly paid, due and overdue, over more than a year');
SELECT ok((SELECT count(*) FILTER (WHERE voided_at IS NOT NULL) = 1 FROM payments), 'one voided payment');
SELECT ok((SELECT outstanding > 0 AND overdue_count > 0 AND paid_count > 0
             FROM public.get_school_payment_totals(current_school_id(), public.local_today())),
          'and paid, overdue and outstanding instalments');
SELECT is((SELECT sum(paid_amount) FROM payment_schedule),
          (SELECT sum(amount) FROM payments WHERE voided_at IS NULL), 'paid amounts match the payments');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
