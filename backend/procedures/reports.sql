-- Figures for the school's reports.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

-- Money still to come in and instalment counts, from the given day's point of
-- view. Archiving a student takes him off the lists, not his invoices off the
-- school's money.
CREATE OR REPLACE FUNCTION public.get_school_payment_totals(p_school_id uuid, p_today date)
 RETURNS TABLE(outstanding numeric, overdue_outstanding numeric, paid_count integer, pending_count integer, overdue_count integer)
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'public', 'pg_temp'
AS $function$
BEGIN
  PERFORM public.require_plausible_date(p_today, 'p_today');
  IF NOT public.can_access_school(p_school_id) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'Nu aveți acces la această școală.';
  END IF;
  RETURN QUERY
  SELECT coalesce(sum(ps.amount - ps.paid_amount) FILTER (WHERE ps.paid_amount < ps.amount), 0)::numeric,
         coalesce(sum(ps.amount - ps.paid_amount)
                  FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date < coalesce(p_today, public.local_today())), 0)::numeric,
         (count(*) FILTER (WHERE ps.paid_amount >= ps.amount))::integer,
         (count(*) FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date >= coalesce(p_today, public.local_today())))::integer,
         (count(*) FILTER (WHERE ps.paid_amount < ps.amount AND ps.due_date < coalesce(p_today, public.local_today())))::integer
    FROM public.payment_schedule ps
    JOIN public.student_invoices si ON si.id = ps.student_invoice_id AND si.deleted_at IS NULL
   WHERE ps.school_id = p_school_id AND ps.deleted_at IS NULL AND ps.status <> 'cancelled';
END
$function$;

-- The report pages' figures. Each runs with the caller's rights: the row rules of
-- every table read decide what it counts, so another school's rows count for
-- nothing. Today is the user's calendar day, given by the page (the server's
-- clock may keep another time zone); without it, Bucharest's. Money is summed
-- exactly. A period bound left out is open.

-- The months a chart shows: those of the period, or the last p_months up to the
-- current one where the period leaves its start (or end) open. Each month by
-- its first day; none when the period ends before it starts.
CREATE OR REPLACE FUNCTION public.report_months(p_today date, p_months integer, p_from date, p_to date)
 RETURNS TABLE(month date, range_from date, range_to date)
 LANGUAGE sql
 IMMUTABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH edges AS (
    SELECT coalesce(date_trunc('month', p_from), date_trunc('month', p_today) - make_interval(months => greatest(p_months, 1) - 1))::date AS first_month,
           coalesce(date_trunc('month', p_to), date_trunc('month', p_today))::date AS last_month
  )
  SELECT m::date, coalesce(p_from, e.first_month), coalesce(p_to, (e.last_month + interval '1 month')::date - 1)
    FROM edges e, generate_series(e.first_month, e.last_month, interval '1 month') AS m
   ORDER BY 1
$function$;

-- The overview's cards: students (counts of today), the money received and
-- invoiced in the period and in the year so far, and the invoices paid in full
-- (their live, not cancelled instalments' paid amounts reach the total; an
-- invoice without such instalments is not paid). Archived students leave the
-- counts of students, not the school's money.
CREATE OR REPLACE FUNCTION public.report_overview_figures(p_school_id uuid, p_today date, p_from date DEFAULT NULL, p_to date DEFAULT NULL)
 RETURNS TABLE(total_students integer, students_before_month integer, active_students integer, students_trend double precision,
               revenue_this_year numeric, revenue_in_period numeric, invoiced_in_period numeric, invoiced_this_year numeric,
               invoice_count integer, paid_invoice_count integer, completion_rate double precision)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH day AS (
    SELECT coalesce(p_today, public.local_today()) AS today
  ), anchors AS (
    SELECT today, date_trunc('year', today)::date AS first_of_year,
           (date_trunc('month', today)::date)::timestamp AT TIME ZONE 'Europe/Bucharest' AS month_start
      FROM day
  ), students AS (
    SELECT count(s.id)::integer AS total,
           (count(s.id) FILTER (WHERE s.created_at < a.month_start))::integer AS before_month,
           (count(s.id) FILTER (WHERE s.status = 'active'))::integer AS active
      FROM anchors a
      LEFT JOIN public.students s ON s.school_id = p_school_id AND s.deleted_at IS NULL
  ), money_in AS (
    SELECT coalesce(sum(p.amount) FILTER (WHERE p.payment_date BETWEEN a.first_of_year AND a.today), 0) AS this_year,
           coalesce(sum(p.amount) FILTER (WHERE (p_from IS NULL OR p.payment_date >= p_from)
                                            AND (p_to IS NULL OR p.payment_date <= p_to)), 0) AS in_period
      FROM anchors a
      LEFT JOIN public.payments p ON p.school_id = p_school_id AND p.deleted_at IS NULL AND p.voided_at IS NULL
  ), invoices AS (
    SELECT coalesce(sum(i.total_price) FILTER (WHERE (p_from IS NULL OR i.invoice_date >= p_from)
                                                 AND (p_to IS NULL OR i.invoice_date <= p_to)), 0) AS in_period,
           coalesce(sum(i.total_price) FILTER (WHERE i.invoice_date BETWEEN a.first_of_year AND a.today), 0) AS this_year,
           count(i.id)::integer AS total,
           (count(i.id) FILTER (WHERE plan.live > 0 AND plan.paid >= i.total_price))::integer AS paid
      FROM anchors a
      LEFT JOIN public.student_invoices i ON i.school_id = p_school_id AND i.deleted_at IS NULL
      LEFT JOIN LATERAL (
             SELECT count(*) AS live, coalesce(sum(ps.paid_amount), 0) AS paid
               FROM public.payment_schedule ps
              WHERE ps.student_invoice_id = i.id AND ps.deleted_at IS NULL AND ps.status IS DISTINCT FROM 'cancelled') plan ON true
  )
  SELECT st.total, st.before_month, st.active,
         CASE WHEN st.before_month = 0 THEN 0 ELSE (st.total - st.before_month)::double precision / st.before_month * 100 END,
         m.this_year, m.in_period, inv.in_period, inv.this_year, inv.total, inv.paid,
         CASE WHEN inv.total = 0 THEN 0 ELSE inv.paid::double precision / inv.total * 100 END
    FROM students st, money_in m, invoices inv
$function$;

-- Enrolments of live students per month of the period (or of the last p_months).
CREATE OR REPLACE FUNCTION public.report_monthly_enrollments(p_school_id uuid, p_today date, p_months integer,
                                                             p_from date DEFAULT NULL, p_to date DEFAULT NULL)
 RETURNS TABLE(month date, enrollments integer)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH months AS (
    SELECT * FROM public.report_months(coalesce(p_today, public.local_today()), p_months, p_from, p_to)
  ), counted AS (
    SELECT date_trunc('month', e.enrollment_date)::date AS month, count(*)::integer AS n
      FROM public.student_enrollments e
      JOIN public.students s ON s.id = e.student_id AND s.deleted_at IS NULL
     WHERE e.school_id = p_school_id AND e.deleted_at IS NULL
       AND e.enrollment_date BETWEEN (SELECT min(range_from) FROM months) AND (SELECT min(range_to) FROM months)
     GROUP BY 1
  )
  SELECT m.month, coalesce(c.n, 0) FROM months m LEFT JOIN counted c USING (month) ORDER BY m.month
$function$;

-- Money received per month of the period (or of the last p_months).
CREATE OR REPLACE FUNCTION public.report_monthly_revenue(p_school_id uuid, p_today date, p_months integer,
                                                         p_from date DEFAULT NULL, p_to date DEFAULT NULL)
 RETURNS TABLE(month date, revenue numeric)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH months AS (
    SELECT * FROM public.report_months(coalesce(p_today, public.local_today()), p_months, p_from, p_to)
  ), summed AS (
    SELECT date_trunc('month', p.payment_date)::date AS month, sum(p.amount) AS total
      FROM public.payments p
     WHERE p.school_id = p_school_id AND p.deleted_at IS NULL AND p.voided_at IS NULL
       AND p.payment_date BETWEEN (SELECT min(range_from) FROM months) AND (SELECT min(range_to) FROM months)
     GROUP BY 1
  )
  SELECT m.month, coalesce(s.total, 0) FROM months m LEFT JOIN summed s USING (month) ORDER BY m.month
$function$;

-- Live students' enrolments per category, most first; a tie goes to the category
-- enrolled first (in the order of the enrolments' ids). The label is the code,
-- with the name added where another category of the list has the same code.
CREATE OR REPLACE FUNCTION public.report_enrollments_by_category(p_school_id uuid)
 RETURNS TABLE(category_id uuid, code text, name text, label text, enrollments integer)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH grouped AS (
    SELECT c.id, c.code, coalesce(nullif(c.name, ''), c.code) AS name, count(*)::integer AS n,
           min(e.id::text COLLATE "C") AS first_seen
      FROM public.student_enrollments e
      JOIN public.students s ON s.id = e.student_id AND s.deleted_at IS NULL
      JOIN public.categories c ON c.id = e.category_id
     WHERE e.school_id = p_school_id AND e.deleted_at IS NULL
     GROUP BY c.id, c.code, c.name
  )
  SELECT g.id, g.code, g.name,
         CASE WHEN count(*) OVER (PARTITION BY g.code) > 1 AND g.name <> g.code THEN g.code || ' (' || g.name || ')' ELSE g.code END,
         g.n
    FROM grouped g
   ORDER BY g.n DESC, g.first_seen
$function$;

-- The students report: one row per live student with an enrolment within the
-- filters (enrolment date, status, category; a name containing the search text,
-- whose % and _ match as in any ILIKE), from the first such enrolment made: its
-- category's hours against the student's lessons, and all his invoices and valid
-- payments. The planner's estimate for a large school (a few lookups per
-- student) passes the bar for compiling the query to machine code, which then
-- costs more than the query itself: it runs interpreted.
CREATE OR REPLACE FUNCTION public.report_student_progress(p_school_id uuid, p_from date DEFAULT NULL, p_to date DEFAULT NULL,
                                                          p_status text DEFAULT NULL, p_category uuid DEFAULT NULL,
                                                          p_search text DEFAULT NULL)
 RETURNS TABLE(id uuid, name text, category text, category_id uuid, category_name text, enrollment_date date, status text,
               theory_progress double precision, theory_hours text, practical_progress double precision, practical_hours text,
               total_invoiced numeric, total_paid numeric)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
 SET jit TO 'off'
AS $function$
  SELECT s.id,
         coalesce(s.first_name, '') || ' ' || coalesce(s.last_name, ''),
         coalesce(nullif(c.code, ''), 'N/A'),
         e.category_id,
         coalesce(nullif(c.name, ''), nullif(c.code, ''), 'N/A'),
         e.enrollment_date,
         coalesce(nullif(e.status, ''), 'N/A'),
         CASE WHEN coalesce(c.theory_hours, 0) > 0 THEN l.theory::double precision / c.theory_hours * 100 ELSE 0 END,
         trim_scale(round(l.theory, 2))::text || '/' || coalesce(c.theory_hours, 0)::text,
         CASE WHEN coalesce(c.practical_hours, 0) > 0 THEN l.practical::double precision / c.practical_hours * 100 ELSE 0 END,
         trim_scale(round(l.practical, 2))::text || '/' || coalesce(c.practical_hours, 0)::text,
         inv.total,
         paid.total
    FROM public.students s
    CROSS JOIN LATERAL (
          SELECT x.category_id, x.enrollment_date, x.status
            FROM public.student_enrollments x
           WHERE x.student_id = s.id AND x.deleted_at IS NULL
             AND (p_from IS NULL OR x.enrollment_date >= p_from)
             AND (p_to IS NULL OR x.enrollment_date <= p_to)
             AND (nullif(p_status, '') IS NULL OR x.status = p_status)
             AND (p_category IS NULL OR x.category_id = p_category)
           ORDER BY x.created_at, x.id
           LIMIT 1) e
    LEFT JOIN public.categories c ON c.id = e.category_id
    CROSS JOIN LATERAL (
          SELECT coalesce(sum(ls.duration_hours) FILTER (WHERE ls.lesson_type = 'theory'), 0) AS theory,
                 coalesce(sum(ls.duration_hours) FILTER (WHERE ls.lesson_type = 'practical'), 0) AS practical
            FROM public.lessons ls
           WHERE ls.student_id = s.id AND ls.deleted_at IS NULL) l
    CROSS JOIN LATERAL (
          SELECT coalesce(sum(i.total_price), 0) AS total
            FROM public.student_invoices i
           WHERE i.student_id = s.id AND i.deleted_at IS NULL) inv
    CROSS JOIN LATERAL (
          SELECT coalesce(sum(p.amount), 0) AS total
            FROM public.payments p
           WHERE p.student_id = s.id AND p.school_id = p_school_id AND p.deleted_at IS NULL AND p.voided_at IS NULL) paid
   WHERE s.school_id = p_school_id AND s.deleted_at IS NULL
     AND (nullif(p_search, '') IS NULL OR s.first_name ILIKE '%' || p_search || '%' OR s.last_name ILIKE '%' || p_search || '%')
   ORDER BY s.id
$function$;

-- The students report in one answer: its rows as one JSON array, so that a
-- gateway which answers at most 1000 rows a request still answers a large
-- school's report at once and the report is worked out once, not once per range.
-- Each row is an array of report_student_progress's columns in their order, not
-- an object: thousands of rows would otherwise repeat every name, twice the
-- bytes to send and parse.
CREATE OR REPLACE FUNCTION public.report_student_progress_list(p_school_id uuid, p_from date DEFAULT NULL, p_to date DEFAULT NULL,
                                                               p_status text DEFAULT NULL, p_category uuid DEFAULT NULL,
                                                               p_search text DEFAULT NULL)
 RETURNS json
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT coalesce(json_agg(json_build_array(
           r.id, r.name, r.category, r.category_id, r.category_name, r.enrollment_date, r.status,
           r.theory_progress, r.theory_hours, r.practical_progress, r.practical_hours, r.total_invoiced, r.total_paid)
         ORDER BY r.id), '[]')
    FROM public.report_student_progress(p_school_id, p_from, p_to, p_status, p_category, p_search) r
$function$;

-- The invoices of the period per category of their enrolment (a deleted
-- enrolment keeps its category), largest sum first; a tie goes to the category
-- met first in the order of the invoices' ids. Invoices whose category cannot be
-- read go to "Necategorizat", code "N/A". Labels as for the enrolments.
CREATE OR REPLACE FUNCTION public.report_revenue_by_category(p_school_id uuid, p_from date DEFAULT NULL, p_to date DEFAULT NULL)
 RETURNS TABLE(category_id text, code text, name text, label text, revenue numeric)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH grouped AS (
    SELECT coalesce(c.id::text, 'unknown') AS id,
           CASE WHEN c.id IS NULL THEN 'N/A' ELSE c.code END AS code,
           CASE WHEN c.id IS NULL THEN 'Necategorizat' ELSE coalesce(nullif(c.name, ''), c.code) END AS name,
           sum(i.total_price) AS total,
           min(i.id::text COLLATE "C") AS first_seen
      FROM public.student_invoices i
      LEFT JOIN public.student_enrollments e ON e.id = i.enrollment_id
      LEFT JOIN public.categories c ON c.id = e.category_id
     WHERE i.school_id = p_school_id AND i.deleted_at IS NULL
       AND (p_from IS NULL OR i.invoice_date >= p_from) AND (p_to IS NULL OR i.invoice_date <= p_to)
     GROUP BY 1, 2, 3
  )
  SELECT g.id, g.code, g.name,
         CASE WHEN count(*) OVER (PARTITION BY g.code) > 1 AND g.name <> g.code THEN g.code || ' (' || g.name || ')' ELSE g.code END,
         g.total
    FROM grouped g
   ORDER BY g.total DESC, g.first_seen
$function$;

-- The valid payments of the period per payment method, in the order the
-- methods were first met (in the order of the payments' ids).
CREATE OR REPLACE FUNCTION public.report_revenue_by_payment_method(p_school_id uuid, p_from date DEFAULT NULL, p_to date DEFAULT NULL)
 RETURNS TABLE(payment_method text, amount numeric)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT p.payment_method, sum(p.amount)
    FROM public.payments p
   WHERE p.school_id = p_school_id AND p.deleted_at IS NULL AND p.voided_at IS NULL
     AND (p_from IS NULL OR p.payment_date >= p_from) AND (p_to IS NULL OR p.payment_date <= p_to)
   GROUP BY p.payment_method
   ORDER BY min(p.id::text COLLATE "C")
$function$;

-- Instalments of live invoices still waiting for money (stored as pending or
-- overdue, less paid than due) with what is left of each, by due date (then in
-- the order of their ids), with the student's name.
CREATE OR REPLACE FUNCTION public.report_open_installments(p_school_id uuid, p_due_from date, p_due_to date, p_due_before date)
 RETURNS TABLE(id uuid, student_name text, amount numeric, paid_amount numeric, remaining_amount numeric, due_date date)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT ps.id, coalesce(s.first_name, '') || ' ' || coalesce(s.last_name, ''), ps.amount, coalesce(ps.paid_amount, 0),
         ps.amount - coalesce(ps.paid_amount, 0), ps.due_date
    FROM public.payment_schedule ps
    JOIN public.student_invoices i ON i.id = ps.student_invoice_id AND i.deleted_at IS NULL
    JOIN public.students s ON s.id = i.student_id
   WHERE ps.school_id = p_school_id AND ps.deleted_at IS NULL AND ps.status IN ('pending', 'overdue')
     AND coalesce(ps.paid_amount, 0) < ps.amount
     AND (p_due_from IS NULL OR ps.due_date >= p_due_from)
     AND (p_due_to IS NULL OR ps.due_date <= p_due_to)
     AND (p_due_before IS NULL OR ps.due_date < p_due_before)
   ORDER BY ps.due_date, ps.id
$function$;

-- Those due from the given day to p_days days later.
CREATE OR REPLACE FUNCTION public.report_upcoming_installments(p_school_id uuid, p_today date, p_days integer)
 RETURNS TABLE(id uuid, student_name text, amount numeric, paid_amount numeric, remaining_amount numeric, due_date date)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT * FROM public.report_open_installments(p_school_id, coalesce(p_today, public.local_today()),
                                                coalesce(p_today, public.local_today()) + p_days, NULL)
$function$;

-- Those due before the given day.
CREATE OR REPLACE FUNCTION public.report_overdue_installments(p_school_id uuid, p_today date)
 RETURNS TABLE(id uuid, student_name text, amount numeric, paid_amount numeric, remaining_amount numeric, due_date date)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT * FROM public.report_open_installments(p_school_id, NULL, NULL, coalesce(p_today, public.local_today()))
$function$;

-- The financial report's two tables in one answer each: their rows as one JSON
-- array, so that a gateway which answers at most 1000 rows a request still
-- answers a large school's table at once, worked out once and not once per range.
CREATE OR REPLACE FUNCTION public.report_upcoming_installments_list(p_school_id uuid, p_today date, p_days integer)
 RETURNS json
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT coalesce(json_agg(r ORDER BY r.due_date, r.id), '[]')
    FROM public.report_upcoming_installments(p_school_id, p_today, p_days) r
$function$;

CREATE OR REPLACE FUNCTION public.report_overdue_installments_list(p_school_id uuid, p_today date)
 RETURNS json
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  SELECT coalesce(json_agg(r ORDER BY r.due_date, r.id), '[]')
    FROM public.report_overdue_installments(p_school_id, p_today) r
$function$;

-- Active instructors by last name (then id), each with the live students'
-- enrolments that name him: active ones as driving instructor and as theory
-- teacher, and the completed ones (an enrolment naming him twice counts twice).
CREATE OR REPLACE FUNCTION public.report_instructor_activity(p_school_id uuid)
 RETURNS TABLE(id uuid, name text, role text, categories text[], active_students integer, completed_students integer,
               practical_students integer, theory_students integer)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH links AS (
    SELECT link.instructor_id, link.kind, e.status
      FROM public.student_enrollments e
      JOIN public.students s ON s.id = e.student_id AND s.deleted_at IS NULL
     CROSS JOIN LATERAL (VALUES (e.instructor_id, 'practical'), (e.professor_id, 'theory')) AS link(instructor_id, kind)
     WHERE e.school_id = p_school_id AND e.deleted_at IS NULL AND link.instructor_id IS NOT NULL
  ), tally AS (
    SELECT instructor_id,
           count(*) FILTER (WHERE kind = 'practical' AND status IN ('active', 'enrolled'))::integer AS practical,
           count(*) FILTER (WHERE kind = 'theory' AND status IN ('active', 'enrolled'))::integer AS theory,
           count(*) FILTER (WHERE status = 'completed')::integer AS completed
      FROM links GROUP BY instructor_id
  )
  SELECT i.id, coalesce(i.last_name, '') || ' ' || coalesce(i.first_name, ''),
         coalesce(nullif(concat_ws(' / ', CASE WHEN i.is_instructor THEN 'Instructor' END, CASE WHEN i.is_professor THEN 'Profesor' END), ''), 'N/A'),
         coalesce(i.categories, '{}'),
         coalesce(t.practical, 0) + coalesce(t.theory, 0), coalesce(t.completed, 0), coalesce(t.practical, 0), coalesce(t.theory, 0)
    FROM public.instructors i
    LEFT JOIN tally t ON t.instructor_id = i.id
   WHERE i.school_id = p_school_id AND i.deleted_at IS NULL AND i.is_active
   ORDER BY i.last_name, i.id
$function$;

-- The instructors report's cards: active instructors, the live students with an
-- active enrolment that names an instructor or a theory teacher, the live
-- students' lessons from the first of today's month, and the active
-- instructors with a paper expired or expiring within 90 days.
CREATE OR REPLACE FUNCTION public.report_instructor_summary(p_school_id uuid, p_today date)
 RETURNS TABLE(active_instructors integer, assigned_students integer, lessons_this_month integer, document_alerts integer)
 LANGUAGE sql
 STABLE SECURITY INVOKER
 SET search_path TO 'public', 'pg_temp'
AS $function$
  WITH day AS (SELECT coalesce(p_today, public.local_today()) AS today)
  SELECT (SELECT count(*) FROM public.instructors i WHERE i.school_id = p_school_id AND i.deleted_at IS NULL AND i.is_active)::integer,
         (SELECT count(DISTINCT e.student_id)
            FROM public.student_enrollments e
            JOIN public.students s ON s.id = e.student_id AND s.deleted_at IS NULL
           WHERE e.school_id = p_school_id AND e.deleted_at IS NULL AND e.status IN ('active', 'enrolled')
             AND (e.instructor_id IS NOT NULL OR e.professor_id IS NOT NULL))::integer,
         (SELECT count(*)
            FROM public.lessons l
            JOIN public.students s ON s.id = l.student_id AND s.deleted_at IS NULL
           WHERE l.school_id = p_school_id AND l.deleted_at IS NULL AND l.lesson_date >= date_trunc('month', d.today)::date)::integer,
         (SELECT count(*) FROM public.instructors i
           WHERE i.school_id = p_school_id AND i.deleted_at IS NULL AND i.is_active
             AND least(i.license_expiry_date, i.certificate_expiry_date, i.medical_file_expiry_date,
                       i.psychological_test_expiry_date, i.criminal_record_expiry_date) <= d.today + 90)::integer
    FROM day d
$function$;

REVOKE EXECUTE ON FUNCTION public.report_months(date, integer, date, date),
  public.report_overview_figures(uuid, date, date, date),
  public.report_monthly_enrollments(uuid, date, integer, date, date),
  public.report_monthly_revenue(uuid, date, integer, date, date),
  public.report_enrollments_by_category(uuid),
  public.report_student_progress(uuid, date, date, text, uuid, text),
  public.report_student_progress_list(uuid, date, date, text, uuid, text),
  public.report_revenue_by_category(uuid, date, date),
  public.report_revenue_by_payment_method(uuid, date, date),
  public.report_open_installments(uuid, date, date, date),
  public.report_upcoming_installments(uuid, date, integer),
  public.report_overdue_installments(uuid, date),
  public.report_upcoming_installments_list(uuid, date, integer),
  public.report_overdue_installments_list(uuid, date),
  public.report_instructor_activity(uuid),
  public.report_instructor_summary(uuid, date) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.report_months(date, integer, date, date),
  public.report_overview_figures(uuid, date, date, date),
  public.report_monthly_enrollments(uuid, date, integer, date, date),
  public.report_monthly_revenue(uuid, date, integer, date, date),
  public.report_enrollments_by_category(uuid),
  public.report_student_progress(uuid, date, date, text, uuid, text),
  public.report_student_progress_list(uuid, date, date, text, uuid, text),
  public.report_revenue_by_category(uuid, date, date),
  public.report_revenue_by_payment_method(uuid, date, date),
  public.report_open_installments(uuid, date, date, date),
  public.report_upcoming_installments(uuid, date, integer),
  public.report_overdue_installments(uuid, date),
  public.report_upcoming_installments_list(uuid, date, integer),
  public.report_overdue_installments_list(uuid, date),
  public.report_instructor_activity(uuid),
  public.report_instructor_summary(uuid, date) TO authenticated, service_role;
