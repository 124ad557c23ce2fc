-- The demo data loads twice without change, and its administrator can sign in and work.
BEGIN;
SELECT tests.start(6);

\ir ../../seed/demo.sql
SELECT count(*) AS payments_once FROM payments \gset
\ir ../../seed/demo.sql
SELECT is((SELECT count(*) FROM payments), :'payments_once'::bigint, 'loading the demo again adds nothing');

SELECT ok((SELECT encrypted_password ~ '^\$2[ab]\$' AND crypt('SarvelinDemo2026', encrypted_password) = encrypted_password
             FROM auth.users WHERE email = 'admin@scoala-demo.ro'),
          'the administrator''s password is a bcrypt hash of the demo password');

SELECT tests.act_as((SELECT id FROM auth.users WHERE email = 'admin@scoala-demo.ro'));
SELECT ok(public.can_manage_school_users(current_school_id()), 'the demo login is an administrator of the demo school');
SELECT is((SELECT count(*)::int FROM students), 7, 'the demo school has students');
SELECT ok((SELECT outstanding > 0 AND overdue_count > 0 AND paid_count > 0
             FROM public.get_school_payment_totals(current_school_id(), current_date)),
          'and paid, overdue and outstanding instalments');
SELECT is((SELECT sum(paid_amount) FROM payment_schedule),
          (SELECT sum(amount) FROM payments WHERE voided_at IS NULL), 'paid amounts match the payments');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
