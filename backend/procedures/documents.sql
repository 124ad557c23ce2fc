-- Generated documents and their enrolment links.
--
-- The body of each function here is the one that runs. The runner
-- (backend/migrate) applies this file after the numbered migrations and again
-- whenever it changes; the numbered migration that first needed a function
-- declares it with a stand-in body that only raises, replaced by this one.

-- Soft-deletes one document of the caller's school; a document that is
-- missing, already deleted or of another school is an error, not a silent no-op.
CREATE OR REPLACE FUNCTION public.soft_delete_document(doc_id uuid) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  UPDATE public.student_documents SET deleted_at = now()
   WHERE id = doc_id AND deleted_at IS NULL AND public.can_access_school(school_id);
  IF NOT FOUND THEN
    PERFORM public.refuse('Documentul nu a putut fi șters — nu a fost găsit sau nu aveți permisiuni.');
  END IF;
  RETURN true;
END
$$;

-- A document's enrolment links are replaced whole. Removing the old links and adding the new
-- ones in one statement's transaction means a refused insert leaves the earlier links in place
-- instead of a document linked to nothing. Runs with the caller's rights, so the row rules of
-- document_enrollments apply as they do to direct writes.
CREATE OR REPLACE FUNCTION public.replace_document_enrollments(p_school_id uuid, p_document_id uuid, p_enrollment_ids uuid[])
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
