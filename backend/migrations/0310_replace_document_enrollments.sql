-- A document's enrolment links are replaced whole. Removing the old links and adding the new
-- ones in one statement's transaction means a refused insert leaves the earlier links in place
-- instead of a document linked to nothing. Runs with the caller's rights, so the row rules of
-- document_enrollments apply as they do to direct writes.
CREATE FUNCTION public.replace_document_enrollments(p_school_id uuid, p_document_id uuid, p_enrollment_ids uuid[])
RETURNS void
LANGUAGE plpgsql SECURITY INVOKER SET search_path = public, pg_temp AS $$
BEGIN
  DELETE FROM public.document_enrollments
   WHERE school_id = p_school_id AND document_id = p_document_id;
  INSERT INTO public.document_enrollments (school_id, document_id, enrollment_id)
  SELECT p_school_id, p_document_id, e.id
    FROM (SELECT DISTINCT unnest(coalesce(p_enrollment_ids, '{}'::uuid[])) AS id) e;
END
$$;

REVOKE ALL ON FUNCTION public.replace_document_enrollments(uuid, uuid, uuid[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.replace_document_enrollments(uuid, uuid, uuid[]) TO authenticated, service_role;
