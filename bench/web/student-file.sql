-- A demo student with 5 enrolments and 3 invoices of 3 instalments each, for the student-file
-- benchmark; loaded once (fixed ids), never part of the demo itself.
INSERT INTO public.students (id, school_id, first_name, last_name, category_id, enrollment_date, status,
  medical_certificate_valid_until, id_expiry_date)
VALUES ('b0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001', 'Bench', 'Fișă',
  'd0000000-0000-4000-8000-000000000101', public.local_today() - 60, 'active', public.local_today() + 10, public.local_today() + 400)
ON CONFLICT (id) DO NOTHING;
INSERT INTO public.student_enrollments (id, school_id, student_id, category_id, enrollment_date, status)
SELECT ('b0000000-0000-4000-8000-00000000001' || n)::uuid, 'd0000000-0000-4000-8000-000000000001',
       'b0000000-0000-4000-8000-000000000001', ('d0000000-0000-4000-8000-00000000010' || n)::uuid, public.local_today() - 60 + n, 'active'
  FROM generate_series(1, 5) AS n
ON CONFLICT (id) DO NOTHING;
INSERT INTO public.student_invoices (id, school_id, student_id, enrollment_id, invoice_number, invoice_date, base_price,
  discount_value, total_price)
SELECT ('b0000000-0000-4000-8000-00000000002' || n)::uuid, 'd0000000-0000-4000-8000-000000000001',
       'b0000000-0000-4000-8000-000000000001', ('b0000000-0000-4000-8000-00000000001' || n)::uuid, 'BENCH-' || n,
       public.local_today() - 50, 900, 0, 900
  FROM generate_series(1, 3) AS n
ON CONFLICT (id) DO NOTHING;
INSERT INTO public.payment_schedule (school_id, student_invoice_id, installment_number, amount, paid_amount, due_date, status)
SELECT 'd0000000-0000-4000-8000-000000000001', ('b0000000-0000-4000-8000-00000000002' || n)::uuid, k, 300, 0,
       public.local_today() - 50 + 30 * (k - 1), 'pending'
  FROM generate_series(1, 3) AS n, generate_series(1, 3) AS k
 WHERE NOT EXISTS (SELECT 1 FROM public.payment_schedule WHERE student_invoice_id = ('b0000000-0000-4000-8000-00000000002' || n)::uuid);
