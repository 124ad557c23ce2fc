-- Overflow out of a full group. The page checks the chosen group's head count and, when it is
-- full, asks for a group with room; with the series locked, a second page that found the same
-- group full is given the group the first one opened instead of opening another.
CREATE FUNCTION public.next_group_with_room(p_group_id uuid, p_school_id uuid, p_max_capacity integer)
RETURNS uuid
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  chosen public.groups;
  found_id uuid;
BEGIN
  PERFORM public.require_school_access(p_school_id);
  SELECT * INTO chosen FROM public.groups
   WHERE id = p_group_id AND school_id = p_school_id AND deleted_at IS NULL;
  IF NOT FOUND THEN
    PERFORM public.refuse('Grupa nu a fost găsită');
  END IF;
  PERFORM 1 FROM public.series WHERE id = chosen.series_id AND school_id = p_school_id FOR UPDATE;

  -- The chosen group itself, or the first later group of the series, while it has room.
  SELECT g.id INTO found_id
    FROM public.groups g
   WHERE g.series_id = chosen.series_id AND g.deleted_at IS NULL
     AND (g.id = chosen.id OR (g.group_number > chosen.group_number AND g.status = 'active'))
     AND (g.max_capacity IS NULL
          OR (SELECT count(*) FROM public.student_enrollments e WHERE e.group_id = g.id AND e.deleted_at IS NULL) < g.max_capacity)
   ORDER BY g.group_number
   LIMIT 1;
  IF found_id IS NOT NULL THEN
    RETURN found_id;
  END IF;
  RETURN public.auto_create_next_group(chosen.series_id, p_school_id, p_max_capacity);
END
$$;

REVOKE ALL ON FUNCTION public.next_group_with_room(uuid, uuid, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.next_group_with_room(uuid, uuid, integer) TO authenticated, service_role;
