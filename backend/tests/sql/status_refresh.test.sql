-- The home page's status refresh: pending instalments whose due date passed
-- become overdue, every other stored status stays, another school's rows are
-- not touched, and a second refresh writes nothing at all.
BEGIN;
SELECT tests.start(5);

SELECT tests.school('Școala R', 'admin@r.ro') AS school \gset
SELECT tests.school('Școala S', 'admin@s.ro') AS other_school \gset
SELECT tests.populate(:'school') ->> 'student_invoices' AS invoice \gset
SELECT tests.populate(:'other_school') ->> 'student_invoices' AS other_invoice \gset

-- One instalment per case; the label travels in the instalment number.
-- populate already holds 1 (400, ten days past due, pending) and 2 (600, due later).
INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, paid_amount, due_date, status, deleted_at) VALUES
  (:'school', :'invoice', 3, 100, 40,  public.local_today() - 1,  'pending',   NULL),   -- partly paid, due yesterday
  (:'school', :'invoice', 4, 100, 0,   public.local_today(),      'pending',   NULL),   -- due today: not yet overdue
  (:'school', :'invoice', 5, 100, 100, public.local_today() - 30, 'paid',      NULL),
  (:'school', :'invoice', 6, 100, 0,   public.local_today() - 30, 'cancelled', NULL),
  (:'school', :'invoice', 7, 100, 0,   public.local_today() - 30, 'overdue',   NULL),
  (:'school', :'invoice', 8, 100, 0,   public.local_today() - 30, 'pending',   now());  -- deleted: left alone

CREATE TEMP VIEW plan AS
  SELECT string_agg(installment_number || ':' || status, ' ' ORDER BY installment_number) AS state
    FROM payment_schedule WHERE student_invoice_id = :'invoice';
GRANT SELECT ON plan TO authenticated;

SELECT tests.act_as(tests.admin_of(:'school'));
SELECT is(public.refresh_payment_schedule_statuses(:'school'), 2, 'the two pending instalments past due are written');
SELECT is((SELECT state FROM plan), '1:overdue 2:pending 3:overdue 4:pending 5:paid 6:cancelled 7:overdue 8:pending',
          'past-due pending turn overdue; due today, paid, cancelled, overdue and deleted keep their status');

SELECT tests.act_as_owner();
SELECT is((SELECT status FROM payment_schedule WHERE student_invoice_id = :'other_invoice' AND installment_number = 1),
          'pending', 'another school''s instalments wait for their own school''s refresh');
CREATE TEMP TABLE versions AS SELECT id, ctid AS row_version FROM payment_schedule;

SELECT tests.act_as(tests.admin_of(:'school'));
SELECT is(public.refresh_payment_schedule_statuses(:'school'), 0, 'a second refresh finds nothing to change');
SELECT tests.act_as_owner();
SELECT is((SELECT count(*) FROM payment_schedule s JOIN versions v ON v.id = s.id AND v.row_version = s.ctid),
          (SELECT count(*) FROM payment_schedule), 'and writes no row: every instalment keeps its row version');

SELECT * FROM finish();
ROLLBACK;
