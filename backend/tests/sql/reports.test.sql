-- The reports' figures on a small school worked out by hand, seen from
-- 15.03.2026 with February as the period:
--   Ana Pop: enrolled in B "Curs Complet" (January) and in B "Ore Suplimentare"
--     (February); invoices of 2800 (paid in full, 840 + 1960) and 600 (200 paid,
--     and an instalment of 100 due on the day itself); lessons of 20 + 10 theory
--     hours, 1.5 practical hours and one without hours;
--     a payment of 500 voided and an invoice of 700 deleted, which count nowhere.
--   Dan Ene: enrolled in BE (February, withdrawn; again in March, active); an
--     invoice of 1500 with nothing paid and one instalment cancelled, and two
--     instalments added later: 500 with 499.99 paid (due 14.04) and 100 (15.04).
--   Eva Lungu: enrolled in A (no name, March, completed); an invoice of 99.99
--     without enrolment, paid by card in March.
--   Ion Rusu: archived; enrolled in B (February); an invoice of 10 paid in
--     February: out of every count of students, in every sum of money.
-- Another school's administrator sees none of it.
BEGIN;
SELECT tests.start(33);

SELECT tests.school('Școala Rapoarte', 'admin@rapoarte.ro') AS school \gset
SELECT tests.school('Școala Alta', 'admin@alta-rapoarte.ro') AS other \gset
SELECT id AS actor FROM users WHERE school_id = :'school' \gset

INSERT INTO categories (id, school_id, code, name, theory_hours, practical_hours) VALUES
  ('00000000-0000-4000-8000-0000000000c1', :'school', 'B', 'Curs Complet', 24, 30),
  ('00000000-0000-4000-8000-0000000000c2', :'school', 'B', 'Ore Suplimentare', 0, 10),
  ('00000000-0000-4000-8000-0000000000c3', :'school', 'BE', 'Curs Remorcă', 0, 0),
  ('00000000-0000-4000-8000-0000000000c4', :'school', 'A', '', 28, 30);

INSERT INTO students (id, school_id, first_name, last_name, cnp, status, created_at, deleted_at) VALUES
  ('00000000-0000-4000-8000-0000000000a1', :'school', 'Ana', 'Pop', '6010101123451', 'active', '2026-01-10 10:00+02', NULL),
  ('00000000-0000-4000-8000-0000000000a2', :'school', 'Dan', 'Ene', '5010101123452', 'active', '2026-02-20 10:00+02', NULL),
  ('00000000-0000-4000-8000-0000000000a3', :'school', 'Eva', 'Lungu', '6010101123453', 'completed', '2026-03-05 10:00+02', NULL),
  ('00000000-0000-4000-8000-0000000000a4', :'school', 'Ion', 'Rusu', '5010101123454', 'active', '2026-01-05 10:00+02', now());

INSERT INTO student_enrollments (id, school_id, student_id, category_id, enrollment_date, status, created_by, created_at) VALUES
  ('00000000-0000-4000-8000-0000000000e1', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000c1', '2026-01-15', 'active', :'actor', '2026-01-15 10:00+02'),
  ('00000000-0000-4000-8000-0000000000e2', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000c2', '2026-02-01', 'active', :'actor', '2026-02-01 10:00+02'),
  ('00000000-0000-4000-8000-0000000000e3', :'school', '00000000-0000-4000-8000-0000000000a2', '00000000-0000-4000-8000-0000000000c3', '2026-02-20', 'withdrawn', :'actor', '2026-02-20 10:00+02'),
  ('00000000-0000-4000-8000-0000000000e4', :'school', '00000000-0000-4000-8000-0000000000a3', '00000000-0000-4000-8000-0000000000c4', '2026-03-05', 'completed', :'actor', '2026-03-05 10:00+02'),
  ('00000000-0000-4000-8000-0000000000e5', :'school', '00000000-0000-4000-8000-0000000000a4', '00000000-0000-4000-8000-0000000000c1', '2026-02-15', 'active', :'actor', '2026-02-15 10:00+02'),
  ('00000000-0000-4000-8000-0000000000e6', :'school', '00000000-0000-4000-8000-0000000000a2', '00000000-0000-4000-8000-0000000000c3', '2026-03-01', 'active', :'actor', '2026-03-01 10:00+02');

INSERT INTO lessons (school_id, student_id, enrollment_id, lesson_type, duration_hours) VALUES
  (:'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000e1', 'theory', 20),
  (:'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000e1', 'theory', 10),
  (:'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000e1', 'practical', 1.5),
  (:'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000e1', 'practical', NULL);

INSERT INTO student_invoices (id, school_id, student_id, enrollment_id, invoice_number, invoice_date, base_price, total_price, created_by, deleted_at) VALUES
  ('00000000-0000-4000-8000-0000000000f1', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000e1', 'R-1', '2026-01-15', 2800, 2800, :'actor', NULL),
  ('00000000-0000-4000-8000-0000000000f2', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000e2', 'R-2', '2026-02-01', 600, 600, :'actor', NULL),
  ('00000000-0000-4000-8000-0000000000f3', :'school', '00000000-0000-4000-8000-0000000000a2', '00000000-0000-4000-8000-0000000000e3', 'R-3', '2026-02-20', 1500, 1500, :'actor', NULL),
  ('00000000-0000-4000-8000-0000000000f4', :'school', '00000000-0000-4000-8000-0000000000a3', NULL, 'R-4', '2026-02-21', 99.99, 99.99, :'actor', NULL),
  ('00000000-0000-4000-8000-0000000000f5', :'school', '00000000-0000-4000-8000-0000000000a4', '00000000-0000-4000-8000-0000000000e5', 'R-5', '2026-02-15', 10, 10, :'actor', NULL),
  ('00000000-0000-4000-8000-0000000000f6', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000e1', 'R-6', '2026-02-10', 700, 700, :'actor', now());

INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, paid_amount, due_date, status) VALUES
  (:'school', '00000000-0000-4000-8000-0000000000f1', 1, 840, 840, '2026-01-15', 'paid'),
  (:'school', '00000000-0000-4000-8000-0000000000f1', 2, 1960, 1960, '2026-02-15', 'paid'),
  (:'school', '00000000-0000-4000-8000-0000000000f2', 1, 600, 200, '2026-02-01', 'pending'),
  (:'school', '00000000-0000-4000-8000-0000000000f3', 1, 1000, 0, '2026-02-20', 'overdue'),
  (:'school', '00000000-0000-4000-8000-0000000000f3', 2, 500, 0, '2026-03-20', 'cancelled'),
  (:'school', '00000000-0000-4000-8000-0000000000f4', 1, 99.99, 99.99, '2026-02-21', 'paid'),
  (:'school', '00000000-0000-4000-8000-0000000000f5', 1, 10, 10, '2026-02-15', 'paid'),
  (:'school', '00000000-0000-4000-8000-0000000000f6', 1, 700, 700, '2026-02-10', 'paid'),
  (:'school', '00000000-0000-4000-8000-0000000000f2', 2, 100, 0, '2026-03-15', 'pending'),
  (:'school', '00000000-0000-4000-8000-0000000000f3', 3, 500, 499.99, '2026-04-14', 'pending'),
  (:'school', '00000000-0000-4000-8000-0000000000f3', 4, 100, 0, '2026-04-15', 'pending');

INSERT INTO payments (id, school_id, student_id, student_invoice_id, amount, payment_date, payment_method, receipt_number, voided_at) VALUES
  ('00000000-0000-4000-8000-0000000000b1', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000f1', 840, '2026-01-15', 'cash', 'C-1', NULL),
  ('00000000-0000-4000-8000-0000000000b2', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000f1', 1960, '2026-02-10', 'transfer', 'C-2', NULL),
  ('00000000-0000-4000-8000-0000000000b3', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000f2', 200, '2026-02-11', 'cash', 'C-3', NULL),
  ('00000000-0000-4000-8000-0000000000b4', :'school', '00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000f2', 500, '2026-02-12', 'cash', 'C-4', now()),
  ('00000000-0000-4000-8000-0000000000b5', :'school', '00000000-0000-4000-8000-0000000000a3', '00000000-0000-4000-8000-0000000000f4', 99.99, '2026-03-01', 'card', 'C-5', NULL),
  ('00000000-0000-4000-8000-0000000000b6', :'school', '00000000-0000-4000-8000-0000000000a4', '00000000-0000-4000-8000-0000000000f5', 10, '2026-02-15', 'cash', 'C-6', NULL);

SELECT tests.act_as(tests.admin_of(:'school'));

SELECT is((SELECT row(total_students, students_before_month, active_students, students_trend)::text
             FROM report_overview_figures(:'school', '2026-03-15', '2026-02-01', '2026-02-28')),
          '(3,2,2,50)', 'students: three live, two made before March (+50%), two active; the archived one nowhere');
SELECT is((SELECT row(revenue_in_period, revenue_this_year, invoiced_in_period, invoiced_this_year)::text
             FROM report_overview_figures(:'school', '2026-03-15', '2026-02-01', '2026-02-28')),
          '(2170.00,3109.99,2209.99,5009.99)', 'money of February and of the year so far, the archived student''s included');
SELECT is((SELECT row(invoice_count, paid_invoice_count, completion_rate)::text
             FROM report_overview_figures(:'school', '2026-03-15', '2026-02-01', '2026-02-28')),
          '(5,3,60)', 'paid in full: 2800, 99.99 and 10; not 600 with 200 paid nor 1500 whose cancelled part is unpaid');
SELECT is((SELECT row(revenue_in_period, invoiced_in_period)::text FROM report_overview_figures(:'school', '2026-03-15', NULL, NULL)),
          '(3109.99,5009.99)', 'a period open at both ends: all time');
SELECT is((SELECT row(revenue_in_period, invoiced_in_period)::text FROM report_overview_figures(:'school', '2026-03-15', '2026-02-12', NULL)),
          '(109.99,1609.99)', 'a period open at its end');

SELECT is((SELECT array_agg(row(month, revenue)::text ORDER BY month) FROM report_monthly_revenue(:'school', '2026-03-15', 12, '2026-01-01', '2026-03-31')),
          ARRAY['(2026-01-01,840.00)', '(2026-02-01,2170.00)', '(2026-03-01,99.99)'], 'money received per month of the period');
SELECT is((SELECT array_agg(row(month, enrollments)::text ORDER BY month) FROM report_monthly_enrollments(:'school', '2026-03-15', 6, '2026-01-20', '2026-03-31')),
          ARRAY['(2026-01-01,0)', '(2026-02-01,2)', '(2026-03-01,2)'], 'enrolments per month: from the period''s first day, the archived student''s left out');
SELECT is((SELECT array_agg(month ORDER BY month) FROM report_monthly_enrollments(:'school', '2026-03-15', 6, NULL, NULL)),
          ARRAY['2025-10-01', '2025-11-01', '2025-12-01', '2026-01-01', '2026-02-01', '2026-03-01']::date[], 'no period: the last six months up to today''s');
SELECT is((SELECT array_agg(month ORDER BY month) FROM report_monthly_revenue(:'school', '2026-03-15', 12, NULL, '2025-12-31')),
          ARRAY['2025-04-01', '2025-05-01', '2025-06-01', '2025-07-01', '2025-08-01', '2025-09-01', '2025-10-01', '2025-11-01', '2025-12-01']::date[],
          'only an end: from twelve months before today''s month up to it');
SELECT is((SELECT count(*)::integer FROM report_monthly_revenue(:'school', '2026-03-15', 12, '2026-04-01', '2026-03-31')), 0,
          'a period that ends before it starts has no months');

SELECT is((SELECT array_agg(row(label, name, enrollments)::text) FROM report_enrollments_by_category(:'school')),
          ARRAY['(BE,"Curs Remorcă",2)', '("B (Curs Complet)","Curs Complet",1)', '("B (Ore Suplimentare)","Ore Suplimentare",1)', '(A,A,1)'],
          'enrolments per category, most first, ties in the order enrolled; a repeated code is named');

SELECT is((SELECT array_agg(row(name, category, category_name, enrollment_date, status, theory_progress, theory_hours,
                                 practical_progress, practical_hours, total_invoiced, total_paid)::text)
             FROM report_student_progress(:'school')),
          ARRAY['("Ana Pop",B,"Curs Complet",2026-01-15,active,125,30/24,5,1.5/30,3400.00,3000.00)',
                '("Dan Ene",BE,"Curs Remorcă",2026-02-20,withdrawn,0,0/0,0,0/0,1500.00,0)',
                '("Eva Lungu",A,A,2026-03-05,completed,0,0/28,0,0/30,99.99,99.99)'],
          'progress from the first enrolment made, hours not capped; every invoice and valid payment of the student');
SELECT is((SELECT array_agg(row(name, category_name, status)::text) FROM report_student_progress(:'school', '2026-02-01', '2026-02-28')),
          ARRAY['("Ana Pop","Ore Suplimentare",active)', '("Dan Ene","Curs Remorcă",withdrawn)'],
          'an enrolment period picks the first enrolment within it');
SELECT is((SELECT array_agg(row(name, status)::text) FROM report_student_progress(:'school', p_status => 'active', p_search => 'EN')),
          ARRAY['("Dan Ene",active)'], 'status and a name''s part in any case');
SELECT is((SELECT array_agg(name) FROM report_student_progress(:'school', p_category => '00000000-0000-4000-8000-0000000000c4', p_search => '')),
          ARRAY['Eva Lungu'], 'one category; an empty search keeps everyone');

SELECT is((SELECT array_agg(row(label, name, revenue)::text) FROM report_revenue_by_category(:'school', '2026-01-01', '2026-03-31')),
          ARRAY['("B (Curs Complet)","Curs Complet",2810.00)', '(BE,"Curs Remorcă",1500.00)', '("B (Ore Suplimentare)","Ore Suplimentare",600.00)',
                '(N/A,Necategorizat,99.99)'],
          'invoiced per category, largest first, the archived student''s in it; without an enrolment: "Necategorizat"');
SELECT is((SELECT array_agg(row(payment_method, amount)::text) FROM report_revenue_by_payment_method(:'school')),
          ARRAY['(cash,1050.00)', '(transfer,1960.00)', '(card,99.99)'], 'valid payments per method, in the order first met');
SELECT is((SELECT array_agg(row(student_name, remaining_amount, due_date)::text) FROM report_overdue_installments(:'school', '2026-03-15')),
          ARRAY['("Ana Pop",400.00,2026-02-01)', '("Dan Ene",1000.00,2026-02-20)'],
          'overdue: unpaid parts due before today, oldest first; paid, cancelled and deleted invoices'' instalments left out');
SELECT is((SELECT array_agg(row(student_name, remaining_amount, due_date)::text) FROM report_upcoming_installments(:'school', '2026-03-15', 30)),
          ARRAY['("Ana Pop",100.00,2026-03-15)', '("Dan Ene",0.01,2026-04-14)'], 'upcoming: from today to thirty days on, a ban left included');
SELECT is((SELECT array_agg(row(e->>'student_name', e->>'remaining_amount', e->>'due_date')::text)
             FROM json_array_elements(report_overdue_installments_list(:'school', '2026-03-15')) e),
          ARRAY['("Ana Pop",400.00,2026-02-01)', '("Dan Ene",1000.00,2026-02-20)'], 'the overdue table in one answer, in the same order');
SELECT is((SELECT array_agg(row(e->>'student_name', e->>'remaining_amount', e->>'due_date')::text)
             FROM json_array_elements(report_upcoming_installments_list(:'school', '2026-03-15', 30)) e),
          ARRAY['("Ana Pop",100.00,2026-03-15)', '("Dan Ene",0.01,2026-04-14)'], 'the upcoming table in one answer, in the same order');

SELECT tests.act_as(tests.admin_of(:'other'));
SELECT is((SELECT row(total_students, revenue_in_period, invoiced_in_period, invoice_count)::text
             FROM report_overview_figures(:'school', '2026-03-15', NULL, NULL)),
          '(0,0,0,0)', 'another school''s administrator counts none of the school''s rows');
SELECT is((SELECT (SELECT count(*) FROM report_student_progress(:'school')) + (SELECT count(*) FROM report_enrollments_by_category(:'school'))
                + (SELECT sum(revenue) FROM report_monthly_revenue(:'school', '2026-03-15', 12, '2026-01-01', '2026-03-31'))
                + (SELECT sum(enrollments) FROM report_monthly_enrollments(:'school', '2026-03-15', 12, '2026-01-01', '2026-03-31'))
                + (SELECT count(*) FROM report_revenue_by_category(:'school')) + (SELECT count(*) FROM report_revenue_by_payment_method(:'school'))
                + (SELECT count(*) FROM report_overdue_installments(:'school', '2026-03-15'))
                + (SELECT count(*) FROM report_upcoming_installments(:'school', '2026-03-15', 60))
                + json_array_length(report_overdue_installments_list(:'school', '2026-03-15'))
                + json_array_length(report_upcoming_installments_list(:'school', '2026-03-15', 60))),
          0::numeric, 'nor its students, enrolments, money per month, category or method, or instalments');

-- The instructors report, on a school of its own seen from 10.05.2026: Popescu
-- drives and teaches, Dumitrescu neither; Ionescu's licence expires in 91 days,
-- Marin has no papers; Vlad is inactive. A lesson on the month's first day, one
-- the day before, and one of an archived student.
SELECT tests.act_as_owner();
SELECT tests.school('Școala Instructori', 'admin@instructori-rapoarte.ro') AS staff_school \gset
SELECT id AS staff_actor FROM users WHERE school_id = :'staff_school' \gset
SELECT (tests.populate(:'staff_school') ->> 'categories') AS staff_category \gset
UPDATE instructors SET is_active = false WHERE school_id = :'staff_school';
INSERT INTO instructors (id, school_id, first_name, last_name, is_instructor, is_professor, categories, license_expiry_date,
                         medical_file_expiry_date, is_active) VALUES
  ('00000000-0000-4000-8000-0000000000d1', :'staff_school', 'Mihai', 'Popescu', true, true, '{B}', '2026-08-08', NULL, true),
  ('00000000-0000-4000-8000-0000000000d2', :'staff_school', 'Elena', 'Dumitrescu', false, false, NULL, NULL, '2025-01-01', true),
  ('00000000-0000-4000-8000-0000000000d3', :'staff_school', 'Ana', 'Ionescu', true, false, '{A,B}', '2026-08-09', NULL, true),
  ('00000000-0000-4000-8000-0000000000d4', :'staff_school', 'Ion', 'Marin', true, false, NULL, NULL, NULL, true),
  ('00000000-0000-4000-8000-0000000000d5', :'staff_school', 'Radu', 'Vlad', true, false, NULL, '2020-01-01', NULL, false);
INSERT INTO students (id, school_id, first_name, last_name, cnp, deleted_at)
  SELECT ('00000000-0000-4000-8000-00000000001' || n)::uuid, :'staff_school', 'Elev', 'Nr' || n, '501010112345' || n,
         CASE WHEN n = 6 THEN now() END
    FROM generate_series(1, 6) AS n;
INSERT INTO student_enrollments (school_id, student_id, category_id, instructor_id, professor_id, status, created_by)
  SELECT :'staff_school', ('00000000-0000-4000-8000-00000000001' || s)::uuid, :'staff_category', nullif(i, '')::uuid, nullif(p, '')::uuid, st, :'staff_actor'
    FROM (VALUES (1, '00000000-0000-4000-8000-0000000000d1', '00000000-0000-4000-8000-0000000000d1', 'active'),
                 (1, '00000000-0000-4000-8000-0000000000d1', '', 'active'),
                 (2, '00000000-0000-4000-8000-0000000000d1', '00000000-0000-4000-8000-0000000000d2', 'completed'),
                 (3, '', '00000000-0000-4000-8000-0000000000d2', 'active'),
                 (4, '', '', 'active'),
                 (5, '00000000-0000-4000-8000-0000000000d2', '', 'withdrawn'),
                 (6, '00000000-0000-4000-8000-0000000000d1', '', 'active')) AS e(s, i, p, st);
INSERT INTO lessons (school_id, student_id, lesson_type, duration_hours, lesson_date) VALUES
  (:'staff_school', '00000000-0000-4000-8000-000000000011', 'practical', 2, '2026-05-01'),
  (:'staff_school', '00000000-0000-4000-8000-000000000011', 'practical', 2, '2026-04-30'),
  (:'staff_school', '00000000-0000-4000-8000-000000000016', 'practical', 2, '2026-05-02');

SELECT tests.act_as(tests.admin_of(:'staff_school'));
SELECT is((SELECT array_agg(row(name, role, categories, active_students, completed_students, practical_students, theory_students)::text)
             FROM report_instructor_activity(:'staff_school')),
          ARRAY['("Dumitrescu Elena",N/A,{},1,1,0,1)', '("Ionescu Ana",Instructor,"{A,B}",0,0,0,0)', '("Marin Ion",Instructor,{},0,0,0,0)',
                '("Popescu Mihai","Instructor / Profesor",{B},3,1,2,1)'],
          'active instructors by last name with their live students'' enrolments, by link; the archived student''s left out');
SELECT is((SELECT row(active_instructors, assigned_students, lessons_this_month, document_alerts)::text
             FROM report_instructor_summary(:'staff_school', '2026-05-10')),
          '(4,2,2,2)', 'four active; two students assigned; two lessons from the month''s first day on (the fixture''s own of today too, not the archived student''s nor last month''s); a paper within 90 days or expired for two');
SELECT tests.act_as(tests.admin_of(:'other'));
SELECT is((SELECT count(*)::integer FROM report_instructor_activity(:'staff_school')), 0, 'another school sees none of its instructors');
SELECT is((SELECT row(active_instructors, assigned_students, lessons_this_month, document_alerts)::text
             FROM report_instructor_summary(:'staff_school', '2026-05-10')), '(0,0,0,0)', 'nor counts any of them');

-- Paid in full, case by case: one invoice of a school of its own, with its
-- instalments as [paid, amount, status].
SELECT tests.act_as_owner();
CREATE FUNCTION pg_temp.paid_in_full(p_case integer, p_total numeric, p_plan jsonb) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  school uuid := tests.school('Școala Plăți ' || p_case, 'admin' || p_case || '@plati-rapoarte.ro');
  actor uuid := (SELECT id FROM users WHERE school_id = school LIMIT 1);
  student uuid;
  invoice uuid;
BEGIN
  INSERT INTO students (school_id, first_name, last_name, cnp) VALUES (school, 'Ana', 'Pop', '6010101123451') RETURNING id INTO student;
  INSERT INTO student_invoices (school_id, student_id, invoice_number, invoice_date, base_price, total_price, created_by)
    VALUES (school, student, 'R-1', '2026-01-15', p_total, p_total, actor) RETURNING id INTO invoice;
  INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, paid_amount, due_date, status)
    SELECT school, invoice, n, (i ->> 1)::numeric, (i ->> 0)::numeric, '2026-01-15', i ->> 2
      FROM jsonb_array_elements(p_plan) WITH ORDINALITY AS plan(i, n);
  RETURN (SELECT paid_invoice_count FROM report_overview_figures(school, '2026-03-15'));
END
$$;
SELECT is(pg_temp.paid_in_full(n, total, plan::jsonb), expected, description)
  FROM (VALUES
    (1, 500, '[[0, 500, "cancelled"]]', 0, 'its only instalment cancelled: not paid'),
    (2, 0, '[[0, 100, "pending"]]', 1, 'a total of 0 with an instalment unpaid: paid'),
    (3, 0, '[]', 0, 'no instalments: not paid'),
    (4, 1000.01, '[[500, 500, "paid"], [500.01, 500.01, "paid"]]', 1, 'paid to the ban'),
    (5, 1000.01, '[[500, 500, "paid"], [500, 500.01, "pending"]]', 0, 'one ban short'),
    (6, 1000, '[[900, 900, "paid"], [100, 100, "cancelled"]]', 0, 'money on a cancelled instalment does not count')
  ) AS cases(n, total, plan, expected, description);

SELECT * FROM finish();
ROLLBACK;
