-- A large school for benchmarks and the tests that ask for it (never loaded by
-- the demo): 5,000 students, 6,000 enrolments, 6,000 invoices, 18,000
-- instalments and 15,000 payments spread over the last 14 months. Generated
-- from a fixed seed, so every load gives the same names, amounts and states
-- (dates follow today). Loading it again changes nothing.
--
-- Its administrator's login is in fixture_large.env (a local fixture only).

SET LOCAL client_min_messages = warning;
\set school '''f1000000-0000-4000-8000-000000000001'''
\set login 'admin@scoala-mare.ro'
\set password 'SarvelinMare2026'

SELECT NOT EXISTS (SELECT 1 FROM public.schools WHERE id = :school) AS fresh \gset
\if :fresh
\o /dev/null
SELECT setseed(0.2026);

INSERT INTO auth.users (id, email, encrypted_password, raw_user_meta_data, email_confirmed_at)
SELECT 'f1000000-0000-4000-8000-000000000a01', :'login', crypt(:'password', gen_salt('bf', 10)),
       jsonb_build_object('first_name', 'Radu', 'last_name', 'Bănică', 'school_id', :school), now()
WHERE NOT EXISTS (SELECT 1 FROM auth.users WHERE lower(email) = lower(:'login'));

INSERT INTO public.schools (id, name, address, phone, email, city, county, settings)
VALUES (:school, 'Școala de Șoferi Mare', 'Bd. Eroilor 1', '+40264000000', 'office@scoala-mare.ro', 'Cluj-Napoca', 'Cluj',
        jsonb_build_object('invoice_settings', jsonb_build_object('invoice_prefix', 'SM', 'next_invoice_number', 6001)));
INSERT INTO public.roles (id, school_id, name, description, is_admin) VALUES
  ('f1000000-0000-4000-8000-000000000011', :school, 'Admin', 'Administrator al școlii', true),
  ('f1000000-0000-4000-8000-000000000012', :school, 'Secretary', 'Secretariat', false),
  ('f1000000-0000-4000-8000-000000000013', :school, 'Instructor', 'Instructor auto', false);
INSERT INTO public.users (id, auth_id, school_id, email, first_name, last_name, role_id)
SELECT 'f1000000-0000-4000-8000-000000000021', a.id, :school, lower(a.email), 'Radu', 'Bănică',
       'f1000000-0000-4000-8000-000000000011'
  FROM auth.users a WHERE lower(a.email) = lower(:'login');
SELECT public.create_school_defaults(:school);

INSERT INTO public.categories (id, school_id, code, name, base_price, theory_hours, practical_hours) VALUES
  ('f1000000-0000-4000-8000-000000000101', :school, 'B', 'Curs Complet', 2800, 28, 30),
  ('f1000000-0000-4000-8000-000000000102', :school, 'B', 'Ore Suplimentare', 600, 0, 6),
  ('f1000000-0000-4000-8000-000000000103', :school, 'BE', 'Curs Remorcă', 1500, 8, 12),
  ('f1000000-0000-4000-8000-000000000104', :school, 'C', 'Curs Camion', 4200, 36, 40),
  ('f1000000-0000-4000-8000-000000000105', :school, 'A', 'Curs Motocicletă', 2200, 28, 24);

INSERT INTO public.instructors (school_id, is_instructor, is_professor, first_name, last_name, license_expiry_date,
                                medical_file_expiry_date, categories)
SELECT :school, i % 4 <> 0, i % 4 = 0 OR i = 1,
       (ARRAY['Mihai','Vasile','Elena','Gheorghe','Adriana','Sorin','Ioana','Cătălin','Dorina','Petru','Lucian','Mirela'])[i],
       (ARRAY['Popescu','Rusu','Dumitrescu','Tănase','Ciobanu','Matei','Cozma','Drăgan','Ilie','Marcu','Avram','Stoian'])[i],
       public.local_today() + (i * 97) % 700 - 100, public.local_today() + (i * 61) % 400 - 30, ARRAY['B']
  FROM generate_series(1, 12) AS i;

\ir cnp_control.sql

-- Students: random names and birth days from the seed; county code and serial spell the
-- student's number, so every CNP is distinct.
CREATE TEMP TABLE fx_students ON COMMIT DROP AS
SELECT n,
       ('f1000000-0000-4000-8001-' || lpad(n::text, 12, '0'))::uuid AS id,
       male, birth, first_name, last_name, days_ago,
       (ARRAY['f1000000-0000-4000-8000-000000000101', 'f1000000-0000-4000-8000-000000000101',
              'f1000000-0000-4000-8000-000000000101', 'f1000000-0000-4000-8000-000000000103',
              'f1000000-0000-4000-8000-000000000104', 'f1000000-0000-4000-8000-000000000105'])[1 + floor(r_cat * 6)::int]::uuid AS category_id
  FROM (
    SELECT n, random() < 0.5 AS male, date '1970-01-01' + floor(random() * 12000)::int AS birth,
           (ARRAY['Alexandru','Bogdan','Călin','Dan','Florin','George','Horia','Iulian','Marius','Ștefan','Tudor','Victor',
                  'Ana','Bianca','Carmen','Diana','Iulia','Larisa','Oana','Raluca','Simona','Teodora','Irina','Ilinca'])[1 + floor(random() * 24)::int] AS first_name,
           (ARRAY['Pop','Popescu','Moldovan','Mureșan','Rus','Sabău','Crișan','Bălan','Oprea','Dumitru','Toma','Stan','Lupu',
                  'Munteanu','Țurcan','Pușcaș','Ardelean','Cîmpean','Mărginean','Chiorean','Nistor','Florea','Șerban','Iancu'])[1 + floor(random() * 24)::int] AS last_name,
           floor(random() * 420)::int AS days_ago,
           random() AS r_cat
      FROM generate_series(1, 5000) AS n
  ) AS g;

INSERT INTO public.students (id, school_id, first_name, last_name, cnp, birth_date, birth_county, city, county, phone, email,
                             category_id, enrollment_date, enrollment_number, status, id_expiry_date, created_at, created_by)
SELECT s.id, :school, s.first_name, s.last_name,
       pg_temp.cnp_with_control(
         CASE WHEN s.male THEN (CASE WHEN s.birth < date '2000-01-01' THEN '1' ELSE '5' END)
              ELSE (CASE WHEN s.birth < date '2000-01-01' THEN '2' ELSE '6' END) END
         || to_char(s.birth, 'YYMMDD') || lpad((1 + s.n / 1000)::text, 2, '0') || lpad((s.n % 1000)::text, 3, '0')),
       s.birth, 'Cluj', 'Cluj-Napoca', 'Cluj', '+4074' || lpad((s.n * 7919 % 10000000)::text, 7, '0'),
       CASE WHEN s.n % 3 <> 0 THEN 'elev' || s.n || '@example.ro' END,
       s.category_id, public.local_today() - s.days_ago, s.n::text,
       CASE WHEN s.days_ago > 330 THEN 'completed' WHEN s.n % 23 = 0 THEN 'suspended' ELSE 'active' END,
       public.local_today() + (s.n * 37) % 3000 - 200,
       now() - make_interval(days => s.days_ago), 'f1000000-0000-4000-8000-000000000021'
  FROM fx_students s;

-- Enrolments: one per student, and a second (extra hours) for the first thousand.
CREATE TEMP TABLE fx_enrollments ON COMMIT DROP AS
SELECT ('f1000000-0000-4000-8002-' || lpad(s.n::text, 12, '0'))::uuid AS id, s.id AS student_id, s.category_id,
       public.local_today() - s.days_ago AS enrollment_date, s.n AS k
  FROM fx_students s
UNION ALL
SELECT ('f1000000-0000-4000-8002-' || lpad((5000 + s.n)::text, 12, '0'))::uuid, s.id,
       'f1000000-0000-4000-8000-000000000102'::uuid, public.local_today() - greatest(s.days_ago - 30, 0), 5000 + s.n
  FROM fx_students s WHERE s.n <= 1000;

INSERT INTO public.student_enrollments (id, school_id, student_id, category_id, enrollment_date, enrollment_number, status,
                                        instructor_id, professor_id, created_by)
SELECT e.id, :school, e.student_id, e.category_id, e.enrollment_date, e.k::text,
       CASE WHEN e.enrollment_date < public.local_today() - 330 THEN 'completed' ELSE 'active' END,
       (SELECT id FROM public.instructors WHERE school_id = :school AND is_instructor ORDER BY last_name OFFSET e.k % 9 LIMIT 1),
       (SELECT id FROM public.instructors WHERE school_id = :school AND is_professor ORDER BY last_name OFFSET e.k % 3 LIMIT 1),
       'f1000000-0000-4000-8000-000000000021'
  FROM fx_enrollments e;

INSERT INTO public.lessons (school_id, student_id, enrollment_id, lesson_type, lesson_date, duration_hours, status)
SELECT :school, e.student_id, e.id, CASE WHEN e.k % 2 = 0 THEN 'theory' ELSE 'practical' END,
       e.enrollment_date + 7, 2, 'completed'
  FROM fx_enrollments e WHERE e.enrollment_date + 7 <= public.local_today();

-- Invoices: one per enrolment at the service's price, in three instalments (30/35/35 %).
INSERT INTO public.student_invoices (id, school_id, student_id, enrollment_id, invoice_number, invoice_date, base_price,
                                     total_price, created_by)
SELECT ('f1000000-0000-4000-8003-' || lpad(e.k::text, 12, '0'))::uuid, :school, e.student_id, e.id,
       'SM-' || lpad(e.k::text, 4, '0'), e.enrollment_date, c.base_price, c.base_price,
       'f1000000-0000-4000-8000-000000000021'
  FROM fx_enrollments e JOIN public.categories c ON c.id = e.category_id;

-- What the invoice list keeps of each invoice is worked out once, at the end, with the
-- tables' statistics taken: after each bulk statement below, on tables that have none yet,
-- the planner would look each invoice's payments up among all of them.
ALTER TABLE public.payment_schedule DISABLE TRIGGER payment_schedule_totals_insert, DISABLE TRIGGER payment_schedule_totals_update;
ALTER TABLE public.payments DISABLE TRIGGER payments_totals_insert;

INSERT INTO public.payment_schedule (id, school_id, student_invoice_id, installment_number, amount, due_date)
SELECT ('f1000000-0000-4000-8004-' || lpad((i.k * 3 + p.number)::text, 12, '0'))::uuid, :school, i.id, p.number,
       CASE WHEN p.number < 3 THEN round(i.total_price * p.percent / 100, 2)
            ELSE i.total_price - round(i.total_price * 0.30, 2) - round(i.total_price * 0.35, 2) END,
       i.invoice_date + p.due_days
  FROM (SELECT id, total_price, invoice_date, substr(invoice_number, 4)::int AS k
          FROM public.student_invoices WHERE school_id = :school) AS i
 CROSS JOIN (VALUES (1, 30, 0), (2, 35, 30), (3, 35, 60)) AS p (number, percent, due_days);

-- Payments: 14,000 instalments already due are paid in full and 1,000 in half, each by one
-- payment on its due day, chosen by the seed; the allocations say so too.
CREATE TEMP TABLE fx_payments ON COMMIT DROP AS
SELECT ('f1000000-0000-4000-8005-' || lpad(rank::text, 12, '0'))::uuid AS id, ps.id AS schedule_id, ps.student_invoice_id,
       si.student_id, ps.due_date AS payment_date,
       CASE WHEN rank <= 14000 THEN ps.amount ELSE round(ps.amount / 2, 2) END AS amount,
       (ARRAY['cash', 'card', 'transfer', 'cash'])[1 + rank % 4] AS method, rank
  FROM (SELECT ps.*, row_number() OVER (ORDER BY random()) AS rank
          FROM public.payment_schedule ps
         WHERE ps.school_id = :school AND ps.due_date <= public.local_today()) AS ps
  JOIN public.student_invoices si ON si.id = ps.student_invoice_id
 WHERE rank <= 15000;

INSERT INTO public.payments (id, school_id, student_id, student_invoice_id, payment_schedule_id, amount, payment_date,
                             payment_method, receipt_number, created_by)
SELECT id, :school, student_id, student_invoice_id, schedule_id, amount, payment_date, method,
       CASE WHEN method = 'transfer' THEN NULL ELSE 'R-' || lpad(rank::text, 5, '0') END,
       'f1000000-0000-4000-8000-000000000021'
  FROM fx_payments;
INSERT INTO public.payment_allocations (school_id, payment_id, payment_schedule_id, amount)
SELECT :school, id, schedule_id, amount FROM fx_payments;
UPDATE public.payment_schedule ps
   SET paid_amount = p.amount,
       paid_date = CASE WHEN p.amount >= ps.amount THEN p.payment_date END,
       status = public.installment_status(ps.amount, p.amount, ps.due_date, public.local_today())
  FROM fx_payments p WHERE p.schedule_id = ps.id;
UPDATE public.payment_schedule
   SET status = public.installment_status(amount, paid_amount, due_date, public.local_today())
 WHERE school_id = :school AND paid_amount = 0;

ANALYZE public.student_invoices, public.payment_schedule, public.payments, public.student_invoice_totals;
SELECT public.refresh_student_invoice_totals(array(SELECT id FROM public.student_invoices WHERE school_id = :school));
-- The plans' sums are checked now rather than at the commit: a table with checks still due cannot be altered.
SET CONSTRAINTS ALL IMMEDIATE;
ALTER TABLE public.payment_schedule ENABLE TRIGGER payment_schedule_totals_insert, ENABLE TRIGGER payment_schedule_totals_update;
ALTER TABLE public.payments ENABLE TRIGGER payments_totals_insert;
\o
\endif
