-- What the invoice list shows of each invoice's instalments and payments is
-- kept beside the invoice: after every kind of write (the procedures, a
-- client's own rows, changes only the system makes, several invoices in one
-- statement), each invoice's stored row equals what its rows add up to now,
-- and the list answers exactly what adding up the whole school answered.
BEGIN;
SELECT tests.start(4);

SELECT tests.school('Școala T', 'admin@t.ro') AS school \gset
SELECT tests.populate(:'school') AS rows \gset
SELECT tests.admin_of(:'school') AS admin \gset
SELECT (:'rows')::jsonb ->> 'students' AS student, (:'rows')::jsonb ->> 'student_invoices' AS first_invoice \gset

-- Runs the writes in order, each as its writer; answers each write whose
-- aftermath left a stale row (or that failed), with the invoices concerned.
CREATE FUNCTION pg_temp.stale_after(p_writes text[][]) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  problems text[] := '{}';
  stale text;
  i integer;
BEGIN
  FOR i IN 1 .. array_length(p_writes, 1) LOOP
    BEGIN
      IF p_writes[i][1] = 'admin' THEN
        PERFORM tests.act_as(tests.admin_of((SELECT id FROM schools WHERE name = 'Școala T')));
      END IF;
      EXECUTE p_writes[i][2];
      PERFORM tests.act_as_owner();
    EXCEPTION WHEN OTHERS THEN
      PERFORM tests.act_as_owner();
      problems := problems || (p_writes[i][2] || ' failed: ' || SQLERRM);
      CONTINUE;
    END;
    SELECT string_agg(invoice_number, ', ' ORDER BY invoice_number) INTO stale FROM tests.stale_invoice_totals;
    IF stale IS NOT NULL THEN
      problems := problems || (p_writes[i][2] || ' left ' || stale);
    END IF;
  END LOOP;
  RETURN nullif(array_to_string(problems, E'\n'), '');
END
$$;

SELECT is((SELECT string_agg(invoice_number, ', ') FROM tests.stale_invoice_totals), NULL,
          'an invoice written with its plan and a payment booked to no instalment is kept from the start');

-- Two more invoices of the school, through the procedure that writes an invoice with its plan.
SELECT tests.act_as(:'admin');
SELECT (public.create_invoice_with_installments(:'school', :'student', NULL, public.local_today() - 60, 900, NULL, 0, NULL, 900, NULL,
          jsonb_build_array(jsonb_build_object('amount', 300, 'due_date', public.local_today() - 40),
                            jsonb_build_object('amount', 300, 'due_date', public.local_today() - 5),
                            jsonb_build_object('amount', 300, 'due_date', public.local_today() + 25))) ->> 'id') AS second_invoice \gset
SELECT (public.create_invoice_with_installments(:'school', :'student', NULL, public.local_today(), 500, NULL, 0, NULL, 500, NULL,
          jsonb_build_array(jsonb_build_object('amount', 500, 'due_date', public.local_today() + 10))) ->> 'id') AS third_invoice \gset
SELECT tests.act_as_owner();
SELECT id AS second_plan_1 FROM payment_schedule WHERE student_invoice_id = :'second_invoice' AND installment_number = 1 \gset
SELECT id AS second_plan_3 FROM payment_schedule WHERE student_invoice_id = :'second_invoice' AND installment_number = 3 \gset
SELECT id AS third_plan_1 FROM payment_schedule WHERE student_invoice_id = :'third_invoice' AND installment_number = 1 \gset

SELECT is(pg_temp.stale_after(ARRAY[
  ['admin', format('SELECT public.record_payment(%L, %L, 150, public.local_today(), ''card'', NULL, NULL, NULL)', :'school', :'second_invoice')],
  ['admin', format('SELECT public.record_payment(%L, %L, 350, public.local_today(), ''cash'', ''R-2'', NULL, NULL)', :'school', :'second_invoice')],
  ['admin', format('SELECT public.void_payment((SELECT id FROM payments WHERE student_invoice_id = %L AND payment_method = ''card''), ''greșit'')', :'second_invoice')],
  ['admin', format('SELECT public.record_payment(%L, %L, 500, public.local_today(), ''transfer'', NULL, NULL, NULL)', :'school', :'third_invoice')],
  ['admin', format('SELECT public.refresh_payment_schedule_statuses(%L)', :'school')],
  -- Changes only the system makes: a cancelled instalment, one taken out, dates moved.
  ['owner', format('UPDATE payment_schedule SET status = ''cancelled'' WHERE id = %L', :'second_plan_3')],
  ['owner', format('UPDATE payment_schedule SET deleted_at = now() WHERE student_invoice_id = %L AND installment_number = 2', :'first_invoice')],
  ['owner', format('UPDATE payment_schedule SET due_date = due_date - 90 WHERE school_id = %L', :'school')],
  -- A payment booked to another invoice's instalment counts there, and no longer here.
  ['owner', format('UPDATE payments SET payment_schedule_id = %L WHERE student_invoice_id = %L AND payment_method = ''transfer''', :'second_plan_1', :'third_invoice')],
  ['owner', format('UPDATE payments SET deleted_at = now() WHERE student_invoice_id = %L AND payment_method = ''cash''', :'second_invoice')],
  -- An instalment moved to another invoice, then rows removed outright.
  ['owner', format('UPDATE payment_schedule SET student_invoice_id = %L WHERE id = %L', :'third_invoice', :'second_plan_3')],
  ['owner', format('DELETE FROM payment_allocations WHERE payment_schedule_id = %L', :'third_plan_1')],
  ['owner', format('UPDATE payments SET payment_schedule_id = NULL WHERE payment_schedule_id = %L', :'third_plan_1')],
  ['owner', format('DELETE FROM payment_schedule WHERE id = %L', :'third_plan_1')],
  ['owner', format('DELETE FROM payment_allocations WHERE payment_id IN (SELECT id FROM payments WHERE school_id = %L)', :'school')],
  ['owner', format('DELETE FROM payments WHERE school_id = %L', :'school')]
]), NULL, 'after every kind of write each invoice''s stored row equals what its rows add up to');

-- The list, for today and for a day when more has fallen due, against the whole school added up.
CREATE TEMP VIEW former_list AS
SELECT d.today, coalesce(json_agg(json_build_array(
         i.id, i.invoice_number, i.invoice_date, i.total_price, i.discount_type, i.discount_value,
         CASE WHEN s.id IS NOT NULL THEN json_build_array(s.first_name, s.last_name, s.cnp) END,
         CASE WHEN coalesce(i.total_price, 0) - f.paid - f.cancelled_unpaid <= 0 THEN 'paid'
              WHEN f.oldest_unpaid_due < d.today THEN 'overdue' ELSE 'pending' END,
         f.payment_methods) ORDER BY i.created_at DESC, i.id), '[]')::text AS answer
  FROM (VALUES (public.local_today()), (public.local_today() + 60)) AS d (today)
  CROSS JOIN student_invoices i
  LEFT JOIN students s ON s.id = i.student_id
  JOIN tests.fresh_invoice_totals f ON f.student_invoice_id = i.id
 WHERE i.school_id = :'school' AND i.deleted_at IS NULL
 GROUP BY d.today;
GRANT SELECT ON former_list TO authenticated;
-- Money back on the invoices, and one invoice paid whole, so that every status appears.
SELECT tests.act_as(:'admin');
SELECT public.record_payment(:'school', :'first_invoice', 100, public.local_today(), 'card', NULL, NULL, NULL);
SELECT (public.create_invoice_with_installments(:'school', :'student', NULL, public.local_today(), 200, NULL, 0, NULL, 200, NULL,
          jsonb_build_array(jsonb_build_object('amount', 200, 'due_date', public.local_today() + 10))) ->> 'id') AS fourth_invoice \gset
SELECT public.record_payment(:'school', :'fourth_invoice', 200, public.local_today(), 'cash', NULL, NULL, NULL);
SELECT tests.act_as_owner();
SELECT is((SELECT string_agg(DISTINCT elem ->> 7, ',' ORDER BY elem ->> 7) FROM former_list, json_array_elements(answer::json) elem),
          'overdue,paid,pending', 'the comparison below meets every status');
SELECT tests.act_as(:'admin');
SELECT is((SELECT string_agg(today::text, ', ') FROM former_list
            WHERE answer IS DISTINCT FROM public.invoice_list_rows(:'school', today)::text),
          NULL, 'the list answers what adding up the whole school answered, to the character');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
