-- The school's catalogue: services (categories), payment presets.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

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

-- ---------------------------------------------------------------------------
-- The catalog. A school never gets a second live service of the same code and
-- name: creations in one school are serialised, so two windows saving the same
-- service at once make one. (Renaming an existing service is the form's
-- business and stays free.)
CREATE OR REPLACE FUNCTION public.guard_new_category() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM pg_advisory_xact_lock(hashtextextended('sarvelin.categories.' || NEW.school_id::text, 0));
  IF NEW.deleted_at IS NULL AND EXISTS (
       SELECT 1 FROM public.categories c
        WHERE c.school_id = NEW.school_id AND c.code = NEW.code AND c.name = NEW.name AND c.deleted_at IS NULL
          AND c.id <> NEW.id) THEN
    PERFORM public.refuse('Un serviciu cu același cod și nume există deja!');
  END IF;
  RETURN NEW;
END
$$;

-- The default preset stays the default until another preset takes the flag
-- (payment_presets_single_default hands it over from inside its own update).
CREATE OR REPLACE FUNCTION public.guard_default_preset() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF OLD.is_default AND NOT NEW.is_default AND OLD.deleted_at IS NULL AND pg_trigger_depth() = 1 THEN
    PERFORM public.refuse('Presetul implicit rămâne implicit până când alt preset devine implicit.');
  END IF;
  RETURN NEW;
END
$$;
