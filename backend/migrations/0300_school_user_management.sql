-- Managing a school's accounts: only an administrator of the school (or a
-- super administrator) edits, deactivates, reactivates or changes the role of
-- a user, and through REST nobody removes a school's last live administrator.
--
-- Members of the school reach the update (so the guard can answer them with
-- a reason instead of a silent "no row"); the guard refuses everyone who may
-- not manage the school's users, and the row check stays as a second lock.

DROP POLICY users_update ON public.users;
CREATE POLICY users_update ON public.users FOR UPDATE TO authenticated
  USING (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()))
  WITH CHECK (public.can_manage_school_users(school_id));

-- Runs as the caller (not SECURITY DEFINER): it must see the caller's role.
-- The caller is an administrator of the school by the time the last-administrator
-- check runs, so the school's users and roles are visible to it.
CREATE OR REPLACE FUNCTION public.guard_user_row() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  was_admin boolean;
  stays_admin boolean;
BEGIN
  IF TG_OP = 'UPDATE' AND public.is_client_request() THEN
    IF NOT public.can_manage_school_users(OLD.school_id) THEN
      PERFORM public.refuse('Doar administratorul școlii poate modifica conturile utilizatorilor.');
    END IF;
    IF NEW.auth_id IS DISTINCT FROM OLD.auth_id
       OR NEW.school_id IS DISTINCT FROM OLD.school_id
       OR NEW.is_super_admin IS DISTINCT FROM OLD.is_super_admin
       OR NEW.id IS DISTINCT FROM OLD.id THEN
      PERFORM public.refuse('Contul, școala și drepturile de super administrator ale unui utilizator nu pot fi schimbate.');
    END IF;
    -- Deactivating one's own account would lock the caller out mid-session.
    IF NEW.deleted_at IS NOT NULL AND OLD.deleted_at IS NULL AND OLD.auth_id = auth.uid() THEN
      PERFORM public.refuse('Nu vă puteți dezactiva propriul cont.');
    END IF;
  END IF;
  IF NEW.role_id IS NOT NULL AND (TG_OP = 'INSERT' OR NEW.role_id IS DISTINCT FROM OLD.role_id) THEN
    IF NOT EXISTS (SELECT 1 FROM public.roles r WHERE r.id = NEW.role_id AND r.school_id = NEW.school_id) THEN
      PERFORM public.refuse('Rolul selectat nu aparține școlii.');
    END IF;
  END IF;
  -- A live administrator who is being deactivated or given another role must
  -- leave another live administrator behind. Changes of one school's accounts
  -- are serialised so that two administrators cannot demote each other at once.
  IF TG_OP = 'UPDATE' AND public.is_client_request() AND OLD.school_id IS NOT NULL AND OLD.deleted_at IS NULL
     AND (NEW.deleted_at IS NOT NULL OR NEW.role_id IS DISTINCT FROM OLD.role_id) THEN
    SELECT coalesce(r.is_admin, false) INTO was_admin FROM public.roles r WHERE r.id = OLD.role_id;
    SELECT coalesce(r.is_admin, false) INTO stays_admin FROM public.roles r WHERE r.id = NEW.role_id;
    IF coalesce(was_admin, false) AND (NEW.deleted_at IS NOT NULL OR NOT coalesce(stays_admin, false)) THEN
      PERFORM pg_advisory_xact_lock(hashtextextended('sarvelin.school_admins.' || OLD.school_id::text, 0));
      IF NOT EXISTS (
          SELECT 1 FROM public.users u JOIN public.roles r ON r.id = u.role_id
           WHERE u.school_id = OLD.school_id AND u.id <> OLD.id AND u.deleted_at IS NULL AND r.is_admin) THEN
        PERFORM public.refuse('Școala trebuie să aibă cel puțin un administrator activ.');
      END IF;
    END IF;
  END IF;
  RETURN NEW;
END
$$;
