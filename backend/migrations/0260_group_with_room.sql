-- Overflow out of a full group. The page checks the chosen group's head count and, when it is
-- full, asks for a group with room; with the series locked, a second page that found the same
-- group full is given the group the first one opened instead of opening another.
CREATE FUNCTION public.next_group_with_room(p_group_id uuid, p_school_id uuid, p_max_capacity integer)
RETURNS uuid
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

REVOKE ALL ON FUNCTION public.next_group_with_room(uuid, uuid, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.next_group_with_room(uuid, uuid, integer) TO authenticated, service_role;
