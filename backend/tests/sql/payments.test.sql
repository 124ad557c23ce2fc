-- Invoice numbers, recording and voiding payments, statuses and totals.
BEGIN;
SELECT tests.start(28);

SELECT tests.school('Școala P', 'admin@p.ro') AS school \gset
SELECT tests.school('Școala Q', 'admin@q.ro') AS other_school \gset
SELECT tests.populate(:'school') ->> 'students' AS student \gset
SELECT tests.act_as(tests.admin_of(:'school'));

-- Invoice numbers follow the invoice settings and skip numbers in use.
UPDATE schools SET settings = '{"invoice_settings": {"invoice_prefix": "SF", "next_invoice_number": 7}}' WHERE id = :'school';
SELECT is(public.next_invoice_number(:'school'), 'SF-0007', 'the number comes from the invoice settings');
INSERT INTO student_invoices (school_id, student_id, invoice_number, total_price, base_price)
VALUES (:'school', :'student', 'SF-0008', 0, 0);
SELECT is(public.next_invoice_number(:'school'), 'SF-0009', 'a number already used is skipped');
SELECT throws_ok(format('SELECT public.next_invoice_number(%L)', :'other_school'), 'P0001',
                 'Nu aveți acces la această școală.', 'no invoice numbers of another school');

-- An invoice of 1000 in three instalments: 300 due 10 days ago, 350 and 350 later.
INSERT INTO student_invoices (school_id, student_id, invoice_number, base_price, total_price)
VALUES (:'school', :'student', 'SF-0100', 1000, 1000) RETURNING id AS invoice \gset
INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date) VALUES
  (:'school', :'invoice', 1, 300, public.local_today() - 10),
  (:'school', :'invoice', 2, 350, public.local_today() + 20),
  (:'school', :'invoice', 3, 350, public.local_today() + 50);

CREATE TEMP VIEW plan AS
  SELECT string_agg(installment_number || ':' || paid_amount || ':' || status, ' ' ORDER BY installment_number) AS state
    FROM payment_schedule WHERE student_invoice_id = :'invoice';
GRANT SELECT ON plan TO authenticated;

SELECT is(public.refresh_payment_schedule_statuses(:'school'), 2, 'refreshing marks past-due instalments overdue');
SELECT is((SELECT state FROM plan), '1:0.00:overdue 2:0.00:pending 3:0.00:pending', 'statuses after the refresh');

-- Refusals with the texts the dialog uses.
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 1000.01, public.local_today(), ''cash'', NULL, NULL, NULL)', :'school', :'invoice'),
                 'P0001', 'Suma depășește totalul restant cu 0,01 RON', 'more than the outstanding total is refused');
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 0, public.local_today(), ''cash'', NULL, NULL, NULL)', :'school', :'invoice'),
                 'P0001', 'Suma trebuie să fie mai mare decât 0', 'zero is refused');
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 10.005, public.local_today(), ''cash'', NULL, NULL, NULL)', :'school', :'invoice'),
                 'P0001', 'Suma poate avea cel mult 2 zecimale', 'a third decimal is refused');
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 10, public.local_today(), ''crypto'', NULL, NULL, NULL)', :'school', :'invoice'),
                 'P0001', 'Metodă de plată invalidă', 'an unknown method is refused');
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 10, public.local_today(), ''cash'', NULL, NULL, NULL)', :'other_school', :'invoice'),
                 'P0001', 'Nu aveți acces la această școală.', 'a payment for another school is refused');

-- 500 pays instalment 1 and 200 of instalment 2, in due order.
SELECT public.record_payment(:'school', :'invoice', 500, public.local_today(), 'cash', '  R-1  ', '', (SELECT id FROM users WHERE school_id = :'other_school' LIMIT 1)) AS first_payment \gset
SELECT is((SELECT state FROM plan), '1:300.00:paid 2:200.00:pending 3:0.00:pending', 'the amount is spread in due order');
SELECT is((SELECT receipt_number || '|' || coalesce(notes, 'null') || '|' || (created_by = current_app_user_id())::text
             FROM payments WHERE id = (:'first_payment'::jsonb ->> 'payment_id')::uuid),
          'R-1|null|true', 'receipt trimmed, empty notes null, actor is the caller whatever was sent');
SELECT is((SELECT string_agg(amount::text, ',' ORDER BY amount DESC) FROM payment_allocations
            WHERE payment_id = (:'first_payment'::jsonb ->> 'payment_id')::uuid), '300.00,200.00', 'allocations are recorded');
SELECT is((SELECT paid_date FROM payment_schedule WHERE student_invoice_id = :'invoice' AND installment_number = 1), public.local_today(),
          'a fully paid instalment gets its paid date');

SELECT public.record_payment(:'school', :'invoice', 150, public.local_today(), 'card', 'R-2', NULL, NULL) AS second_payment \gset
SELECT is((SELECT state FROM plan), '1:300.00:paid 2:350.00:paid 3:0.00:pending', 'the second payment completes instalment 2');

-- Duplicate receipt numbers: of a valid payment, and of a voided one.
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 10, public.local_today(), ''cash'', ''R-1'', NULL, NULL)', :'school', :'invoice'),
                 '23505', 'Numărul de chitanță există deja', 'a receipt number in use is a duplicate');
SELECT is(tests.error_of(format('SELECT public.record_payment(%L, %L, 10, public.local_today(), ''cash'', ''R-2'', NULL, NULL)', :'school', :'invoice')),
          '23505 duplicate_receipt_number', 'the duplicate carries the hint the web interface reads');

-- Voiding takes back exactly what the payment gave.
SELECT lives_ok(format('SELECT public.void_payment(%L, ''greșeală'')', :'first_payment'::jsonb ->> 'payment_id'), 'a payment is voided');
SELECT is((SELECT state FROM plan), '1:0.00:overdue 2:150.00:pending 3:0.00:pending', 'voiding reverses its allocations and recomputes statuses');
SELECT throws_ok(format('SELECT public.void_payment(%L, ''din nou'')', :'first_payment'::jsonb ->> 'payment_id'),
                 'P0001', 'Plata a fost deja anulată.', 'a second void is refused');
SELECT throws_ok(format('SELECT public.void_payment(%L, ''   '')', :'second_payment'::jsonb ->> 'payment_id'),
                 'P0001', 'Motivul anulării este obligatoriu.', 'a void needs a reason');
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 10, public.local_today(), ''cash'', ''R-1'', NULL, NULL)', :'school', :'invoice'),
                 '23505', 'duplicate key value violates unique constraint "payments_school_receipt_number_key"',
                 'the receipt number of a voided payment stays taken, named by its constraint');

SELECT results_eq(format('SELECT outstanding, overdue_outstanding, paid_count, pending_count, overdue_count FROM public.get_school_payment_totals(%L, public.local_today())', :'school'),
                  $$VALUES (1850.00::numeric, 700.00::numeric, 0, 3, 2)$$,
                  'totals: outstanding money and instalment counts, voided money not counted');

-- The invoice list's month figures: invoices by their date, valid payments by theirs (this
-- month: the populated invoice of 1000 and payment of 100 with those above; the voided 500 is
-- left out), the day before the month's first in the month before; another school's admin is
-- answered nothing of this school.
INSERT INTO student_invoices (school_id, student_id, invoice_number, total_price, base_price, invoice_date)
VALUES (:'school', :'student', 'SF-0101', 200.10, 200.10, date_trunc('month', public.local_today())::date - 1);
SELECT results_eq(format($$SELECT d, (f ->> 'invoiced')::numeric, (f ->> 'collected')::numeric
                             FROM (VALUES ('this month', public.invoice_month_figures(%1$L, public.local_today())),
                                          ('first day', public.invoice_month_figures(%1$L, date_trunc('month', public.local_today())::date)),
                                          ('month before', public.invoice_month_figures(%1$L, date_trunc('month', public.local_today())::date - 1)),
                                          ('a year on', public.invoice_month_figures(%1$L, public.local_today() + 366))) AS t(d, f)$$, :'school'),
                  $$VALUES ('this month', 2000.00::numeric, 250.00::numeric), ('first day', 2000.00, 250.00),
                           ('month before', 200.10, 0.00), ('a year on', 0, 0)$$,
                  'month figures: invoiced and collected in the month of the day given');
SELECT tests.act_as(tests.admin_of(:'other_school'));
SELECT is(public.invoice_month_figures(:'school', public.local_today())::jsonb, '{"invoiced": 0, "collected": 0}'::jsonb,
          'another school''s admin is answered none of the month figures');
SELECT tests.act_as(tests.admin_of(:'school'));

-- Clients never move money themselves.
SELECT throws_ok(format('UPDATE payment_schedule SET paid_amount = amount WHERE student_invoice_id = %L', :'invoice'),
                 '42501', NULL, 'a client cannot write paid amounts');
SELECT throws_ok(format('INSERT INTO payments (school_id, student_id, student_invoice_id, amount, payment_date, payment_method) VALUES (%L, %L, %L, 1, public.local_today(), ''cash'')',
                        :'school', :'student', :'invoice'),
                 '42501', NULL, 'a client cannot insert payments');
SELECT throws_ok(format('INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date, paid_amount, status) VALUES (%L, %L, 4, 10, public.local_today(), 10, ''paid'')',
                        :'school', :'invoice'),
                 'P0001', NULL, 'a client cannot create paid instalments');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
