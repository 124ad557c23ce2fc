-- A document's enrolment links are replaced whole. Removing the old links and adding the new
-- ones in one statement's transaction means a refused insert leaves the earlier links in place
-- instead of a document linked to nothing. Runs with the caller's rights, so the row rules of
-- document_enrollments apply as they do to direct writes.
CREATE FUNCTION public.replace_document_enrollments(p_school_id uuid, p_document_id uuid, p_enrollment_ids uuid[])
RETURNS void
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;

REVOKE ALL ON FUNCTION public.replace_document_enrollments(uuid, uuid, uuid[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.replace_document_enrollments(uuid, uuid, uuid[]) TO authenticated, service_role;
