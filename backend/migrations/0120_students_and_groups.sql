-- Students, series and groups, enrolments with their group history, lessons.

CREATE TABLE public.series (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT series_school_id_fkey REFERENCES public.schools (id),
  name text NOT NULL CONSTRAINT series_name_check CHECK (btrim(name) <> '' AND length(name) <= 255),
  category text NOT NULL CONSTRAINT series_category_check CHECK (public.is_licence_code(category)),
  start_date date NOT NULL,
  end_date date,
  theory_instructor_id uuid CONSTRAINT series_theory_instructor_id_fkey REFERENCES public.instructors (id),
  status text NOT NULL DEFAULT 'active' CONSTRAINT series_status_check CHECK (status IN ('active', 'archived')),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz,
  CONSTRAINT series_dates_check CHECK (end_date IS NULL OR end_date >= start_date)
);
-- Series names are unique among the school's live series.
CREATE UNIQUE INDEX series_school_name_unique ON public.series (school_id, name) WHERE deleted_at IS NULL;

CREATE TABLE public.groups (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT groups_school_id_fkey REFERENCES public.schools (id),
  series_id uuid NOT NULL CONSTRAINT groups_series_id_fkey REFERENCES public.series (id),
  name text NOT NULL,
  group_number integer NOT NULL CONSTRAINT groups_group_number_check CHECK (group_number >= 1),
  start_date date,
  end_date date,
  max_capacity integer CONSTRAINT groups_max_capacity_check CHECK (max_capacity IS NULL OR max_capacity >= 1),
  status text NOT NULL DEFAULT 'active'
    CONSTRAINT groups_status_check CHECK (status IN ('active', 'completed', 'archived')),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz,
  -- Archived groups keep their number, so numbers are never reused.
  CONSTRAINT groups_series_number_key UNIQUE (series_id, group_number)
);

CREATE TABLE public.students (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT students_school_id_fkey REFERENCES public.schools (id),
  first_name text NOT NULL,
  last_name text NOT NULL,
  previous_name text,
  father_initial text,
  father_name text,
  mother_name text,
  citizenship text DEFAULT 'Română',
  cnp text,
  birth_date date,
  birth_place text,
  birth_county text,
  birth_country text DEFAULT 'Romania',
  address text,
  address_number text,
  bloc text,
  apartament text,
  city text,
  county text,
  postal_code text,
  id_document_type text DEFAULT 'carte_identitate'
    CONSTRAINT students_id_document_type_check
    CHECK (id_document_type IS NULL OR id_document_type IN ('carte_identitate', 'pasaport', 'permis_studii', 'permis_sedere')),
  id_series text,
  id_number text,
  id_issued_by text,
  id_issue_date date,
  id_expiry_date date,
  phone text,
  phone_secondary text,
  email text,
  emergency_contact_name text,
  emergency_contact_phone text,
  emergency_contact_relationship text,
  category_id uuid CONSTRAINT students_category_id_fkey REFERENCES public.categories (id),
  group_id uuid CONSTRAINT students_group_id_fkey REFERENCES public.groups (id),
  instructor_id uuid CONSTRAINT students_instructor_id_fkey REFERENCES public.instructors (id),
  professor_id uuid CONSTRAINT students_professor_id_fkey REFERENCES public.instructors (id),
  enrollment_date date DEFAULT current_date,
  enrollment_number text,
  arr_registry text,
  completion_date date,
  status text NOT NULL DEFAULT 'active'
    CONSTRAINT students_status_check CHECK (status IN ('active', 'pending', 'completed', 'suspended', 'withdrawn')),
  medical_certificate_number text,
  medical_certificate_date date,
  medical_certificate_valid_until date,
  medical_facility text,
  criminal_record_valid_until date,
  notes text,
  created_by uuid CONSTRAINT students_created_by_fkey REFERENCES public.users (id),
  updated_by uuid CONSTRAINT students_updated_by_fkey REFERENCES public.users (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
-- A CNP belongs to one live student of a school.
CREATE UNIQUE INDEX students_school_cnp_unique ON public.students (school_id, cnp)
  WHERE deleted_at IS NULL AND cnp IS NOT NULL;
CREATE INDEX students_school_created_idx ON public.students (school_id, created_at DESC) WHERE deleted_at IS NULL;

CREATE TABLE public.student_enrollments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT student_enrollments_school_id_fkey REFERENCES public.schools (id),
  student_id uuid NOT NULL CONSTRAINT student_enrollments_student_id_fkey REFERENCES public.students (id),
  category_id uuid NOT NULL CONSTRAINT student_enrollments_category_id_fkey REFERENCES public.categories (id),
  enrollment_date date NOT NULL DEFAULT current_date,
  enrollment_number text,
  arr_registry text,
  completion_date date,
  status text NOT NULL DEFAULT 'active'
    CONSTRAINT student_enrollments_status_check
    CHECK (status IN ('active', 'pending', 'completed', 'suspended', 'withdrawn')),
  instructor_id uuid CONSTRAINT student_enrollments_instructor_id_fkey REFERENCES public.instructors (id),
  professor_id uuid CONSTRAINT student_enrollments_professor_id_fkey REFERENCES public.instructors (id),
  vehicle_id uuid CONSTRAINT student_enrollments_vehicle_id_fkey REFERENCES public.vehicles (id),
  trailer_id uuid CONSTRAINT student_enrollments_trailer_id_fkey REFERENCES public.vehicles (id),
  group_id uuid CONSTRAINT student_enrollments_group_id_fkey REFERENCES public.groups (id),
  notes text,
  withdrawn_on date,
  withdrawal_reason text,
  withdrawal_snapshot jsonb,
  created_by uuid CONSTRAINT student_enrollments_created_by_fkey REFERENCES public.users (id),
  updated_by uuid CONSTRAINT student_enrollments_updated_by_fkey REFERENCES public.users (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE INDEX student_enrollments_student_idx ON public.student_enrollments (student_id) WHERE deleted_at IS NULL;
CREATE INDEX student_enrollments_group_idx ON public.student_enrollments (group_id) WHERE deleted_at IS NULL;
CREATE INDEX student_enrollments_category_idx ON public.student_enrollments (category_id) WHERE deleted_at IS NULL;

-- Written only by the triggers below: which group a student sat in, when.
CREATE TABLE public.student_group_history (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT student_group_history_school_id_fkey REFERENCES public.schools (id),
  student_id uuid NOT NULL CONSTRAINT student_group_history_student_id_fkey REFERENCES public.students (id),
  group_id uuid NOT NULL CONSTRAINT student_group_history_group_id_fkey REFERENCES public.groups (id),
  enrollment_id uuid CONSTRAINT student_group_history_enrollment_id_fkey REFERENCES public.student_enrollments (id),
  assigned_at timestamptz NOT NULL DEFAULT now(),
  left_at timestamptz
);
CREATE INDEX student_group_history_student_idx ON public.student_group_history (student_id, assigned_at DESC);

CREATE TABLE public.lessons (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT lessons_school_id_fkey REFERENCES public.schools (id),
  student_id uuid NOT NULL CONSTRAINT lessons_student_id_fkey REFERENCES public.students (id),
  enrollment_id uuid CONSTRAINT lessons_enrollment_id_fkey REFERENCES public.student_enrollments (id),
  -- The teaching staff member's user account (instructors.user_id).
  instructor_user_id uuid CONSTRAINT lessons_instructor_user_id_fkey REFERENCES public.users (id),
  vehicle_id uuid CONSTRAINT lessons_vehicle_id_fkey REFERENCES public.vehicles (id),
  lesson_type text NOT NULL CONSTRAINT lessons_lesson_type_check CHECK (lesson_type IN ('theory', 'practical')),
  lesson_date date NOT NULL DEFAULT current_date,
  start_time time,
  duration_hours numeric(5, 2) CONSTRAINT lessons_duration_hours_check CHECK (duration_hours IS NULL OR duration_hours >= 0),
  status text NOT NULL DEFAULT 'scheduled'
    CONSTRAINT lessons_status_check CHECK (status IN ('scheduled', 'completed', 'cancelled')),
  notes text,
  created_by uuid CONSTRAINT lessons_created_by_fkey REFERENCES public.users (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE INDEX lessons_student_idx ON public.lessons (student_id) WHERE deleted_at IS NULL;
CREATE INDEX lessons_school_date_idx ON public.lessons (school_id, lesson_date) WHERE deleted_at IS NULL;

-- ---------------------------------------------------------------------------
-- Shared triggers.

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['series', 'groups', 'students', 'student_enrollments', 'lessons'] LOOP
    EXECUTE format('CREATE TRIGGER %I BEFORE UPDATE ON public.%I FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at()', t || '_touch', t);
  END LOOP;
  FOREACH t IN ARRAY ARRAY['students', 'student_enrollments', 'lessons'] LOOP
    EXECUTE format('CREATE TRIGGER %I BEFORE INSERT OR UPDATE ON public.%I FOR EACH ROW EXECUTE FUNCTION public.stamp_actor()', t || '_actor', t);
  END LOOP;
END
$$;

CREATE TRIGGER series_same_school BEFORE INSERT OR UPDATE ON public.series
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school('theory_instructor_id', 'instructors');
CREATE TRIGGER students_same_school BEFORE INSERT OR UPDATE ON public.students
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school(
    'category_id', 'categories', 'group_id', 'groups', 'instructor_id', 'instructors', 'professor_id', 'instructors');
CREATE TRIGGER student_enrollments_same_school BEFORE INSERT OR UPDATE ON public.student_enrollments
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school(
    'student_id', 'students', 'category_id', 'categories', 'instructor_id', 'instructors',
    'professor_id', 'instructors', 'vehicle_id', 'vehicles', 'trailer_id', 'vehicles', 'group_id', 'groups');
CREATE TRIGGER lessons_same_school BEFORE INSERT OR UPDATE ON public.lessons
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school(
    'student_id', 'students', 'enrollment_id', 'student_enrollments', 'vehicle_id', 'vehicles');

-- ---------------------------------------------------------------------------
-- Group numbering. The series row is locked while a group is numbered, and
-- a number already taken (two pages asked get_next_group_number at once)
-- moves to the next free one together with the name, so concurrent creation
-- never fails and never repeats a number.

CREATE FUNCTION public.groups_assign_number() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER groups_assign_number BEFORE INSERT ON public.groups
  FOR EACH ROW EXECUTE FUNCTION public.groups_assign_number();

CREATE FUNCTION public.guard_group_update() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER groups_guard BEFORE UPDATE ON public.groups
  FOR EACH ROW EXECUTE FUNCTION public.guard_group_update();

-- The school's group settings laid over the fixed defaults.
CREATE FUNCTION public.school_group_capacity(p_school_id uuid) RETURNS integer
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- A new series starts with its first group.
CREATE FUNCTION public.series_create_first_group() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER series_create_first_group AFTER INSERT ON public.series
  FOR EACH ROW EXECUTE FUNCTION public.series_create_first_group();

-- Archiving a group takes its students out of it: they stay enrolled, without a group.
CREATE FUNCTION public.groups_release_on_archive() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER groups_release_on_archive AFTER UPDATE OF status, deleted_at ON public.groups
  FOR EACH ROW EXECUTE FUNCTION public.groups_release_on_archive();

-- Group history of enrolments: a row opens when an enrolment enters a group
-- and closes when it leaves it (moved, taken out, archived).
CREATE FUNCTION public.enrollments_track_group() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER student_enrollments_track_group AFTER INSERT OR UPDATE OF group_id, deleted_at ON public.student_enrollments
  FOR EACH ROW EXECUTE FUNCTION public.enrollments_track_group();

-- The withdrawal fields and the withdrawn status belong to the withdrawal
-- procedures; a client edit leaves them as they are.
CREATE FUNCTION public.guard_enrollment_withdrawal() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER student_enrollments_guard_withdrawal BEFORE INSERT OR UPDATE ON public.student_enrollments
  FOR EACH ROW EXECUTE FUNCTION public.guard_enrollment_withdrawal();

-- A service with live enrolments cannot be deleted (also when two pages race).
CREATE FUNCTION public.guard_category_delete() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER categories_guard_delete BEFORE UPDATE OF deleted_at ON public.categories
  FOR EACH ROW EXECUTE FUNCTION public.guard_category_delete();

-- ---------------------------------------------------------------------------
-- Procedures.

-- The next free group number of a series (numbers of archived groups stay taken).
CREATE FUNCTION public.get_next_group_number(p_series_id uuid) RETURNS integer
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

-- Opens the series' next group when the current one is full; answers its id.
CREATE FUNCTION public.auto_create_next_group(p_series_id uuid, p_school_id uuid, p_max_capacity integer)
RETURNS uuid
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

GRANT EXECUTE ON FUNCTION
  public.groups_assign_number(), public.guard_group_update(), public.series_create_first_group(),
  public.groups_release_on_archive(), public.enrollments_track_group(),
  public.guard_enrollment_withdrawal(), public.guard_category_delete(), public.school_group_capacity(uuid)
  TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION
  public.get_next_group_number(uuid), public.auto_create_next_group(uuid, uuid, integer)
  TO authenticated, service_role;
