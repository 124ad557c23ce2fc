-- The school's catalog: services (licence categories), teaching staff,
-- vehicles and trailers, and payment presets.

-- The 19 licence category codes, in display order.
CREATE FUNCTION public.is_licence_code(p_code text) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
GRANT EXECUTE ON FUNCTION public.is_licence_code(text) TO authenticated, service_role;

CREATE TABLE public.categories (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT categories_school_id_fkey REFERENCES public.schools (id),
  code text NOT NULL CONSTRAINT categories_code_check CHECK (public.is_licence_code(code)),
  name text NOT NULL DEFAULT '',
  base_price numeric(12, 2) NOT NULL DEFAULT 0 CONSTRAINT categories_base_price_check CHECK (base_price >= 0),
  theory_hours integer NOT NULL DEFAULT 28 CONSTRAINT categories_theory_hours_check CHECK (theory_hours >= 0),
  practical_hours integer NOT NULL DEFAULT 30 CONSTRAINT categories_practical_hours_check CHECK (practical_hours >= 0),
  validity_months integer NOT NULL DEFAULT 12 CONSTRAINT categories_validity_months_check CHECK (validity_months >= 1),
  contract_template text DEFAULT 'training_contract'
    CONSTRAINT categories_contract_template_check
    CHECK (contract_template IN ('training_contract', 'supplementary_hours_contract')),
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE INDEX categories_school_code_idx ON public.categories (school_id, code) WHERE deleted_at IS NULL;

CREATE TABLE public.instructors (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT instructors_school_id_fkey REFERENCES public.schools (id),
  is_instructor boolean NOT NULL DEFAULT true,
  is_professor boolean NOT NULL DEFAULT false,
  first_name text NOT NULL,
  last_name text NOT NULL,
  phone text,
  email text,
  license_number text,
  license_issue_date date,
  license_expiry_date date,
  certificate_series text,
  certificate_number text,
  certificate_issue_date date,
  certificate_expiry_date date,
  medical_file_issue_date date,
  medical_file_expiry_date date,
  psychological_test_issue_date date,
  psychological_test_expiry_date date,
  criminal_record_issue_date date,
  criminal_record_expiry_date date,
  categories text[],
  is_active boolean NOT NULL DEFAULT true,
  notes text,
  user_id uuid CONSTRAINT instructors_user_id_fkey REFERENCES public.users (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE INDEX instructors_school_idx ON public.instructors (school_id, last_name) WHERE deleted_at IS NULL;

CREATE TABLE public.vehicles (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT vehicles_school_id_fkey REFERENCES public.schools (id),
  registration_number text NOT NULL,
  make text,
  model text,
  year integer,
  category text CONSTRAINT vehicles_category_check CHECK (category IS NULL OR public.is_licence_code(category)),
  insurance_expiry date,
  itp_expiry date,
  personal_insurance_expiry date,
  vignette_expiry date,
  is_active boolean NOT NULL DEFAULT true,
  is_trailer boolean NOT NULL DEFAULT false,
  notes text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
-- A plate is unique among the school's live vehicles.
CREATE UNIQUE INDEX idx_vehicles_registration_school
  ON public.vehicles (school_id, upper(registration_number)) WHERE deleted_at IS NULL;

CREATE TABLE public.payment_presets (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT payment_presets_school_id_fkey REFERENCES public.schools (id),
  name text NOT NULL CONSTRAINT payment_presets_name_check CHECK (btrim(name) <> ''),
  description text,
  installments jsonb NOT NULL
    CONSTRAINT payment_presets_installments_check
    CHECK (jsonb_typeof(installments) = 'array' AND jsonb_array_length(installments) >= 1),
  is_default boolean NOT NULL DEFAULT false,
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
-- At most one live default preset per school; the trigger below hands the
-- flag over when another preset becomes the default.
CREATE UNIQUE INDEX payment_presets_one_default_per_school
  ON public.payment_presets (school_id) WHERE is_default AND deleted_at IS NULL;

CREATE FUNCTION public.payment_presets_single_default() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER payment_presets_single_default
  BEFORE INSERT OR UPDATE OF is_default, deleted_at ON public.payment_presets
  FOR EACH ROW EXECUTE FUNCTION public.payment_presets_single_default();

-- A service's code is fixed once created.
CREATE FUNCTION public.guard_category_update() RETURNS trigger
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
CREATE TRIGGER categories_guard BEFORE UPDATE ON public.categories
  FOR EACH ROW EXECUTE FUNCTION public.guard_category_update();

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['categories', 'instructors', 'vehicles', 'payment_presets'] LOOP
    EXECUTE format('CREATE TRIGGER %I BEFORE UPDATE ON public.%I FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at()', t || '_touch', t);
  END LOOP;
END
$$;
CREATE TRIGGER instructors_same_school BEFORE INSERT OR UPDATE ON public.instructors
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school('user_id', 'users');

GRANT EXECUTE ON FUNCTION public.payment_presets_single_default(), public.guard_category_update()
  TO authenticated, service_role;
