-- "Today" is the schools' calendar day in Romania, not the server's: between
-- midnight in Bucharest and midnight UTC the two disagree, and a default of
-- current_date would give yesterday. The session's TimeZone stays as it is
-- (it decides how timestamps read as text).
-- Its body is in backend/procedures/row_rules.sql; the column defaults below
-- need it while this migration runs.
CREATE OR REPLACE FUNCTION public.local_today() RETURNS date
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
REVOKE EXECUTE ON FUNCTION public.local_today() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.local_today() TO authenticated, service_role;

ALTER TABLE public.students ALTER COLUMN enrollment_date SET DEFAULT public.local_today();
ALTER TABLE public.student_enrollments ALTER COLUMN enrollment_date SET DEFAULT public.local_today();
ALTER TABLE public.lessons ALTER COLUMN lesson_date SET DEFAULT public.local_today();
ALTER TABLE public.student_invoices ALTER COLUMN invoice_date SET DEFAULT public.local_today();
