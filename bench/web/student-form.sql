-- For the student-form benchmark on the large fixture school: a default payment preset, so that
-- a saved student gets its enrolment and an invoice with instalments (the school's default
-- service is its first "B" service), and the students an earlier run saved are removed.
-- Loaded before and after every run; never part of the fixture itself.
INSERT INTO public.payment_presets (id, school_id, name, description, installments, is_default)
VALUES ('f1000000-0000-4000-8000-0000000b0201', 'f1000000-0000-4000-8000-000000000001', 'Standard 3 rate', NULL,
  '[{"label":"Avans","percent":30,"due_days":0},{"label":"Rata 1","percent":35,"due_days":30},{"label":"Rata 2","percent":35,"due_days":60}]', true)
ON CONFLICT (id) DO NOTHING;

CREATE TEMPORARY TABLE bench_students ON COMMIT DROP AS
  SELECT id FROM public.students
   WHERE school_id = 'f1000000-0000-4000-8000-000000000001' AND last_name = 'Banc-Salvare';
DELETE FROM public.payment_schedule WHERE student_invoice_id IN
  (SELECT id FROM public.student_invoices WHERE student_id IN (SELECT id FROM bench_students));
DELETE FROM public.student_invoices WHERE student_id IN (SELECT id FROM bench_students);
DELETE FROM public.student_group_history WHERE student_id IN (SELECT id FROM bench_students);
DELETE FROM public.student_enrollments WHERE student_id IN (SELECT id FROM bench_students);
DELETE FROM public.students WHERE id IN (SELECT id FROM bench_students);
