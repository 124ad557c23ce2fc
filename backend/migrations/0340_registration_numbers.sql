-- Registration numbers: one register per school, shared by students and their
-- enrolments (a new student's first enrolment carries the student's number).
-- A row written without a number is given the next one when it is written; a
-- row written with a number moves the counter past it, so a number typed by
-- hand is never handed out again. The counter row is locked by the upsert, so
-- two forms saved at once get two numbers; the unique indexes back the rule.
-- The functions' current bodies live in backend/procedures/enrolments.sql.

CREATE TABLE public.registration_counters (
  school_id uuid NOT NULL CONSTRAINT registration_counters_school_id_fkey REFERENCES public.schools (id),
  register text NOT NULL,
  last_number bigint NOT NULL,
  PRIMARY KEY (school_id, register)
);
-- Members of a school may read its counters; only the procedures below write them.
ALTER TABLE public.registration_counters ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON public.registration_counters TO authenticated;
GRANT ALL ON public.registration_counters TO service_role;
CREATE POLICY registration_counters_select ON public.registration_counters FOR SELECT TO authenticated
  USING (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));

-- The number a registration number counts as: the text after its first "/"
-- when it has one ("B/7" counts as 7), else the whole text, read up to its
-- first non-digit; null when that does not begin with a digit.
CREATE FUNCTION public.registration_number_value(p_number text) RETURNS bigint
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.take_registration_number(p_school_id uuid) RETURNS text
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

CREATE FUNCTION public.assign_registration_number() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- The steps on existing rows below are plain SQL of their own: while the
-- migrations run, the functions above are still stand-ins (their bodies come
-- with the procedure files, applied after the last migration), so a database
-- that holds students when it reaches this migration must not call them.

-- Counters of the schools that already hold numbers. A number counts as
-- registration_number_value reads it.
INSERT INTO public.registration_counters (school_id, register, last_number)
SELECT school_id, 'enrollment', max(CASE WHEN digits ~ '^[0-9]{1,15}$' THEN digits::bigint END)
  FROM (SELECT school_id,
               substring(btrim(CASE WHEN strpos(enrollment_number, '/') > 0
                                    THEN substr(enrollment_number, strpos(enrollment_number, '/') + 1)
                                    ELSE enrollment_number END, E' \t\r\n') FROM '^[0-9]+') AS digits
          FROM (SELECT school_id, enrollment_number FROM public.students
                UNION ALL
                SELECT school_id, enrollment_number FROM public.student_enrollments) AS given) AS numbers
 WHERE digits ~ '^[0-9]{1,15}$'
 GROUP BY school_id;

-- A number already given twice among live rows stays with the oldest row; the
-- others are given their school's next numbers, as take_registration_number
-- hands them out: the students first, then the enrolments, each in the order
-- of their ids, and the counter moves past the last one given.
-- The date check of every row (_plausible_dates) is held back meanwhile: its
-- function may still be a stand-in here, and a new registration number
-- changes no date, so the check has nothing to refuse. The tables' other
-- triggers (the time and author of the change) fire as for any update.
ALTER TABLE public.students DISABLE TRIGGER _plausible_dates;
ALTER TABLE public.student_enrollments DISABLE TRIGGER _plausible_dates;

WITH repeated AS (
  SELECT id, school_id, row_number() OVER (PARTITION BY school_id ORDER BY id) AS n
    FROM (SELECT id, school_id,
                 row_number() OVER (PARTITION BY school_id, enrollment_number ORDER BY created_at, id) AS k
            FROM public.students WHERE deleted_at IS NULL AND enrollment_number IS NOT NULL) AS s
   WHERE k > 1),
renumbered AS (
  UPDATE public.students AS st SET enrollment_number = (coalesce(c.last_number, 0) + r.n)::text
    FROM repeated AS r
    LEFT JOIN public.registration_counters AS c ON c.school_id = r.school_id AND c.register = 'enrollment'
   WHERE st.id = r.id
  RETURNING st.school_id)
INSERT INTO public.registration_counters AS c (school_id, register, last_number)
SELECT school_id, 'enrollment', count(*) FROM renumbered GROUP BY school_id
ON CONFLICT (school_id, register) DO UPDATE SET last_number = c.last_number + EXCLUDED.last_number;

WITH repeated AS (
  SELECT id, school_id, row_number() OVER (PARTITION BY school_id ORDER BY id) AS n
    FROM (SELECT id, school_id,
                 row_number() OVER (PARTITION BY school_id, enrollment_number ORDER BY created_at, id) AS k
            FROM public.student_enrollments WHERE deleted_at IS NULL AND enrollment_number IS NOT NULL) AS s
   WHERE k > 1),
renumbered AS (
  UPDATE public.student_enrollments AS se SET enrollment_number = (coalesce(c.last_number, 0) + r.n)::text
    FROM repeated AS r
    LEFT JOIN public.registration_counters AS c ON c.school_id = r.school_id AND c.register = 'enrollment'
   WHERE se.id = r.id
  RETURNING se.school_id)
INSERT INTO public.registration_counters AS c (school_id, register, last_number)
SELECT school_id, 'enrollment', count(*) FROM renumbered GROUP BY school_id
ON CONFLICT (school_id, register) DO UPDATE SET last_number = c.last_number + EXCLUDED.last_number;

ALTER TABLE public.students ENABLE TRIGGER _plausible_dates;
ALTER TABLE public.student_enrollments ENABLE TRIGGER _plausible_dates;

CREATE UNIQUE INDEX students_school_enrollment_number_unique ON public.students (school_id, enrollment_number)
  WHERE deleted_at IS NULL AND enrollment_number IS NOT NULL;
CREATE UNIQUE INDEX student_enrollments_school_number_unique ON public.student_enrollments (school_id, enrollment_number)
  WHERE deleted_at IS NULL AND enrollment_number IS NOT NULL;

CREATE TRIGGER students_registration_number BEFORE INSERT OR UPDATE OF enrollment_number ON public.students
  FOR EACH ROW EXECUTE FUNCTION public.assign_registration_number();
CREATE TRIGGER student_enrollments_registration_number BEFORE INSERT OR UPDATE OF enrollment_number ON public.student_enrollments
  FOR EACH ROW EXECUTE FUNCTION public.assign_registration_number();

REVOKE EXECUTE ON FUNCTION public.registration_number_value(text), public.take_registration_number(uuid),
  public.assign_registration_number() FROM PUBLIC;
