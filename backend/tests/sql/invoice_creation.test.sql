-- An invoice and its instalments are written together or not at all.
BEGIN;
SELECT tests.start(14);

SELECT tests.school('Școala F', 'admin@f.ro') AS school \gset
SELECT tests.school('Școala G', 'admin@g.ro') AS other_school \gset
SELECT tests.populate(:'school') AS ids \gset
SELECT tests.populate(:'other_school') ->> 'students' AS foreign_student \gset
SELECT :'ids'::jsonb ->> 'students' AS student, :'ids'::jsonb ->> 'student_enrollments' AS enrollment \gset
UPDATE schools SET settings = '{"invoice_settings": {"invoice_prefix": "FX", "next_invoice_number": 20}}' WHERE id = :'school';
SELECT tests.act_as(tests.admin_of(:'school'));

CREATE TEMP VIEW invoice_count AS SELECT count(*) AS n FROM student_invoices WHERE invoice_number LIKE 'FX-%';
GRANT SELECT ON invoice_count TO authenticated;

-- A plan whose second instalment is refused: the invoice (already inserted by then) and
-- its number are undone with it.
SELECT throws_ok(
  format($$SELECT public.create_invoice_with_installments(%L, %L, %L, '2026-03-01', 1000, NULL, 0, NULL, 1000, NULL,
           '[{"amount": 500, "due_date": "2026-03-01"}, {"amount": 0, "due_date": "2026-04-01"}, {"amount": 500, "due_date": "2026-05-01"}]')$$,
         :'school', :'student', :'enrollment'),
  'P0001', 'Rata 2: suma trebuie să fie mai mare decât 0.', 'an instalment of 0 is refused');
SELECT is((SELECT n FROM invoice_count), 0::bigint, 'the failing instalment leaves no invoice');
SELECT is((SELECT count(*) FROM payment_schedule WHERE amount = 500), 0::bigint, 'and no instalment');

SELECT throws_ok(
  format($$SELECT public.create_invoice_with_installments(%L, %L, NULL, '2026-03-01', 1000, NULL, 0, NULL, 1000, NULL,
           '[{"amount": 333.33, "due_date": "2026-03-01"}, {"amount": 333.33, "due_date": "2026-04-01"}, {"amount": 333.33, "due_date": "2026-05-01"}]')$$,
         :'school', :'student'),
  'P0001', 'Suma ratelor (999,99 RON) nu este egală cu totalul facturii (1.000,00 RON).', 'instalments one ban short are refused');
SELECT throws_ok(
  format($$SELECT public.create_invoice_with_installments(%L, %L, NULL, '2026-03-01', 100, NULL, 0, NULL, 100, NULL,
           '[{"amount": 50.005, "due_date": "2026-03-01"}, {"amount": 49.995, "due_date": "2026-04-01"}]')$$,
         :'school', :'student'),
  'P0001', 'Rata 1: suma poate avea cel mult 2 zecimale.', 'fractions of a ban are refused');
SELECT throws_ok(
  format($$SELECT public.create_invoice_with_installments(%L, %L, NULL, '2026-03-01', 100, NULL, 0, NULL, 100, NULL,
           '[{"amount": 100, "due_date": "2026-02-30"}]')$$, :'school', :'student'),
  'P0001', 'Rata 1: data scadenței nu este validă.', 'a day that does not exist is refused');

-- None of the refusals used a number: the next invoice gets the first one.
SELECT public.create_invoice_with_installments(:'school', :'student', :'enrollment', '2026-03-01', 1200.01, 'percent', 10,
  '  Student  ', 1080.01, NULL,
  '[{"amount": 324, "due_date": "2026-03-01"}, {"amount": 378, "due_date": "2026-03-31"}, {"amount": 378.01, "due_date": "2026-04-30"}]')
  AS created \gset
SELECT is(:'created'::jsonb ->> 'invoice_number', 'FX-0020', 'the number refused attempts did not consume');
SELECT is((SELECT string_agg(installment_number || ':' || amount || ':' || due_date || ':' || paid_amount || ':' || status, ' '
                             ORDER BY installment_number)
             FROM payment_schedule WHERE student_invoice_id = (:'created'::jsonb ->> 'id')::uuid),
          '1:324.00:2026-03-01:0.00:pending 2:378.00:2026-03-31:0.00:pending 3:378.01:2026-04-30:0.00:pending',
          'the instalments are stored in plan order, unpaid');
SELECT is((SELECT discount_reason || '|' || (created_by = current_app_user_id())::text || '|' || total_price
             FROM student_invoices WHERE id = (:'created'::jsonb ->> 'id')::uuid),
          'Student|true|1080.01', 'the invoice carries the caller as its author');

-- A total of 0 needs no instalments; without a discount its value and reason are not kept.
SELECT is(public.create_invoice_with_installments(:'school', :'student', NULL, '2026-03-02', 0, NULL, 25, 'uitat', 0, NULL, '[]')
            ->> 'discount_value', '0.00', 'a free invoice without instalments, no stray discount');
SELECT throws_ok(
  format($$SELECT public.create_invoice_with_installments(%L, %L, NULL, '2026-03-01', 100, NULL, 0, NULL, 100, NULL, '[]')$$,
         :'school', :'student'),
  'P0001', 'Factura trebuie să aibă cel puțin o rată.', 'an invoice with a total needs instalments');

-- Tenancy: another school, or another school's student.
SELECT throws_ok(
  format($$SELECT public.create_invoice_with_installments(%L, %L, NULL, '2026-03-01', 100, NULL, 0, NULL, 100, NULL,
           '[{"amount": 100, "due_date": "2026-03-01"}]')$$, :'other_school', :'foreign_student'),
  'P0001', 'Nu aveți acces la această școală.', 'no invoices for another school');
SELECT throws_ok(
  format($$SELECT public.create_invoice_with_installments(%L, %L, NULL, '2026-03-01', 100, NULL, 0, NULL, 100, NULL,
           '[{"amount": 100, "due_date": "2026-03-01"}]')$$, :'school', :'foreign_student'),
  'P0001', 'Cursantul nu a fost găsit.', 'no invoices for another school''s student');
SELECT tests.act_as_owner();
SELECT is((SELECT settings -> 'invoice_settings' ->> 'next_invoice_number' FROM schools WHERE id = :'school'), '22',
          'two invoices written, two numbers used');

SELECT * FROM finish();
ROLLBACK;
