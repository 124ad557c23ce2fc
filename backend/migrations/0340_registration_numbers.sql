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

-- Counters of the schools that already hold numbers.
INSERT INTO public.registration_counters (school_id, register, last_number)
SELECT school_id, 'enrollment', max(value)
  FROM (SELECT school_id, public.registration_number_value(enrollment_number) AS value FROM public.students
        UNION ALL
        SELECT school_id, public.registration_number_value(enrollment_number) FROM public.student_enrollments) AS numbers
 WHERE value IS NOT NULL
 GROUP BY school_id;

-- A number already given twice among live rows stays with the oldest row; the
-- others are given new numbers, so the unique indexes can hold.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT id, school_id FROM (
             SELECT id, school_id, row_number() OVER (PARTITION BY school_id, enrollment_number ORDER BY created_at, id) AS k
               FROM public.students WHERE deleted_at IS NULL AND enrollment_number IS NOT NULL) AS s
            WHERE k > 1 ORDER BY school_id, id LOOP
    UPDATE public.students SET enrollment_number = public.take_registration_number(r.school_id) WHERE id = r.id;
  END LOOP;
  FOR r IN SELECT id, school_id FROM (
             SELECT id, school_id, row_number() OVER (PARTITION BY school_id, enrollment_number ORDER BY created_at, id) AS k
               FROM public.student_enrollments WHERE deleted_at IS NULL AND enrollment_number IS NOT NULL) AS s
            WHERE k > 1 ORDER BY school_id, id LOOP
    UPDATE public.student_enrollments SET enrollment_number = public.take_registration_number(r.school_id) WHERE id = r.id;
  END LOOP;
END
$$;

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
