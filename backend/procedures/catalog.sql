-- The school's catalogue: services (categories), payment presets.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; a numbered migration that first created a function
-- keeps the body it had then, replaced by this one.

-- The 19 licence category codes, in display order.
CREATE OR REPLACE FUNCTION public.is_licence_code(p_code text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_code = ANY (ARRAY['AM', 'A1', 'A2', 'A', 'B1', 'B', 'BE', 'C1', 'C1E', 'C', 'CE',
                             'D1', 'D1E', 'D', 'DE', 'D*', 'Tr', 'Tb', 'Tv'])
$$;

CREATE OR REPLACE FUNCTION public.payment_presets_single_default() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.is_default AND NEW.deleted_at IS NULL THEN
    UPDATE public.payment_presets
       SET is_default = false
     WHERE school_id = NEW.school_id AND id <> NEW.id AND is_default;
  END IF;
  RETURN NEW;
END
$$;

-- A service's code is fixed once created.
CREATE OR REPLACE FUNCTION public.guard_category_update() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.code IS DISTINCT FROM OLD.code THEN
    PERFORM public.refuse('Codul nu poate fi schimbat');
  END IF;
  RETURN NEW;
END
$$;

-- A service with live enrolments cannot be deleted (also when two pages race).
CREATE OR REPLACE FUNCTION public.guard_category_delete() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF NEW.deleted_at IS NOT NULL AND OLD.deleted_at IS NULL
     AND EXISTS (SELECT 1 FROM public.student_enrollments
                  WHERE category_id = NEW.id AND deleted_at IS NULL) THEN
    PERFORM public.refuse('Serviciul are cursanți înscriși și nu poate fi șters.');
  END IF;
  RETURN NEW;
END
$$;
