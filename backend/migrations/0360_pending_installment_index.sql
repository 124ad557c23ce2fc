-- The home page's status refresh looks only at instalments still stored as
-- pending whose due date has passed: the only ones time can change, since
-- every write (creation, payment, void, withdrawal) stores the status of that
-- moment. Pending instalments are the few unpaid, not yet overdue ones, so this
-- index keeps the refresh from visiting the school's whole payment history.
CREATE INDEX payment_schedule_pending_due_idx ON public.payment_schedule (school_id, due_date)
  WHERE status = 'pending' AND deleted_at IS NULL;
