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
