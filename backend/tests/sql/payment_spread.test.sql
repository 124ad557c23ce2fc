-- How record_payment spreads a payment over an invoice's instalments, case by case from the
-- table the payment dialog's preview is tested against too (tests/fixtures/payment_spread).
BEGIN;
\getenv fixtures SARVELIN_FIXTURES
\set cases `cat :fixtures/payment_spread/cases.json`
SELECT jsonb_array_length(:'cases'::jsonb -> 'cases') AS case_count \gset
SELECT tests.start(:case_count);

SELECT tests.school('Școala S', 'admin@s.ro') AS school \gset
SELECT tests.populate(:'school') ->> 'students' AS student \gset

-- One invoice per case, its instalments written as they stand (as the owner: paid and
-- cancelled rows included).
CREATE TEMP TABLE spread_case AS
  SELECT c.ordinality AS position, c.value ->> 'name' AS name, (c.value ->> 'amount')::numeric AS amount,
         coalesce((c.value ->> 'refused')::boolean, false) AS refused, c.value -> 'parts' AS parts,
         c.value -> 'installments' AS installments, gen_random_uuid() AS invoice
    FROM jsonb_array_elements(:'cases'::jsonb -> 'cases') WITH ORDINALITY c;
INSERT INTO student_invoices (id, school_id, student_id, invoice_number, base_price, total_price)
  SELECT invoice, :'school', :'student', 'SP-' || position,
         (SELECT sum((i ->> 'amount')::numeric) FROM jsonb_array_elements(installments) i),
         (SELECT sum((i ->> 'amount')::numeric) FROM jsonb_array_elements(installments) i)
    FROM spread_case;
INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, paid_amount, due_date, status)
  SELECT :'school', c.invoice, (i ->> 'number')::integer, (i ->> 'amount')::numeric, (i ->> 'paid')::numeric,
         (i ->> 'due')::date, i ->> 'status'
    FROM spread_case c, jsonb_array_elements(c.installments) i;
CREATE TEMP TABLE paid_before AS
  SELECT student_invoice_id, installment_number, paid_amount FROM payment_schedule
   WHERE student_invoice_id IN (SELECT invoice FROM spread_case);
GRANT SELECT ON spread_case, paid_before TO authenticated;

SELECT tests.act_as(tests.admin_of(:'school'));

SELECT throws_ok(format('SELECT public.record_payment(%L, %L, %s, public.local_today(), ''cash'', NULL, NULL, NULL)',
                        :'school', invoice, amount), 'P0001', NULL, name)
  FROM spread_case WHERE refused ORDER BY position;

SELECT count(public.record_payment(:'school', invoice, amount, public.local_today(), 'cash', NULL, NULL, NULL))
  FROM spread_case WHERE NOT refused \gset booked_

SELECT is((SELECT jsonb_object_agg(ps.installment_number::text, ps.paid_amount - b.paid_amount)
             FROM payment_schedule ps
             JOIN paid_before b ON b.student_invoice_id = ps.student_invoice_id AND b.installment_number = ps.installment_number
            WHERE ps.student_invoice_id = c.invoice AND ps.paid_amount <> b.paid_amount),
          c.parts, c.name)
  FROM spread_case c WHERE NOT refused ORDER BY position;

SELECT * FROM finish();
ROLLBACK;
