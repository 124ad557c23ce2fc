-- Document kinds, templates (global or the school's), which services a
-- kind is offered for, generated documents and their links to enrolments.

CREATE TABLE public.document_template_types (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL CONSTRAINT document_template_types_name_key UNIQUE,
  description text,
  -- Where the documents tab offers the kind: in an enrolment's group, in the
  -- student's general group, or nowhere ("payment": receipts come from payments).
  display_context text NOT NULL
    CONSTRAINT document_template_types_display_context_check
    CHECK (display_context IN ('enrollment', 'student', 'payment')),
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.document_templates (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  -- Null for the global templates every school uses.
  school_id uuid CONSTRAINT document_templates_school_id_fkey REFERENCES public.schools (id),
  template_type_id uuid NOT NULL CONSTRAINT document_templates_template_type_id_fkey
    REFERENCES public.document_template_types (id),
  name text NOT NULL,
  description text,
  file_name text,
  is_active boolean NOT NULL DEFAULT true,
  display_order integer NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE INDEX document_templates_school_idx ON public.document_templates (school_id, display_order) WHERE deleted_at IS NULL;

CREATE TABLE public.template_category_restrictions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT template_category_restrictions_school_id_fkey REFERENCES public.schools (id),
  template_type_id uuid NOT NULL CONSTRAINT template_category_restrictions_template_type_id_fkey
    REFERENCES public.document_template_types (id),
  category_id uuid NOT NULL CONSTRAINT template_category_restrictions_category_id_fkey REFERENCES public.categories (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT template_category_restrictions_key UNIQUE (school_id, template_type_id, category_id)
);

CREATE TABLE public.student_documents (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT student_documents_school_id_fkey REFERENCES public.schools (id),
  student_id uuid NOT NULL CONSTRAINT student_documents_student_id_fkey REFERENCES public.students (id),
  template_id uuid CONSTRAINT student_documents_template_id_fkey REFERENCES public.document_templates (id),
  document_type_id uuid CONSTRAINT student_documents_document_type_id_fkey REFERENCES public.document_template_types (id),
  document_name text NOT NULL,
  file_path text,
  generated_at timestamptz NOT NULL DEFAULT now(),
  metadata jsonb,
  is_student_level boolean NOT NULL DEFAULT false,
  generated_by uuid CONSTRAINT student_documents_generated_by_fkey REFERENCES public.users (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  deleted_at timestamptz
);
CREATE INDEX student_documents_student_idx ON public.student_documents (student_id, generated_at DESC) WHERE deleted_at IS NULL;

-- The one table clients delete from: a document's links are replaced whole.
CREATE TABLE public.document_enrollments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  school_id uuid NOT NULL CONSTRAINT document_enrollments_school_id_fkey REFERENCES public.schools (id),
  document_id uuid NOT NULL CONSTRAINT document_enrollments_document_id_fkey REFERENCES public.student_documents (id),
  enrollment_id uuid NOT NULL CONSTRAINT document_enrollments_enrollment_id_fkey REFERENCES public.student_enrollments (id),
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT document_enrollments_document_enrollment_key UNIQUE (document_id, enrollment_id)
);
CREATE INDEX document_enrollments_enrollment_idx ON public.document_enrollments (enrollment_id);

CREATE TRIGGER document_templates_touch BEFORE UPDATE ON public.document_templates
  FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at();
CREATE TRIGGER student_documents_touch BEFORE UPDATE ON public.student_documents
  FOR EACH ROW EXECUTE FUNCTION public.touch_updated_at();
CREATE TRIGGER student_documents_actor BEFORE INSERT OR UPDATE ON public.student_documents
  FOR EACH ROW EXECUTE FUNCTION public.stamp_actor();
CREATE TRIGGER student_documents_same_school BEFORE INSERT OR UPDATE ON public.student_documents
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school('student_id', 'students', 'template_id', 'document_templates');
CREATE TRIGGER template_category_restrictions_same_school BEFORE INSERT OR UPDATE ON public.template_category_restrictions
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school('category_id', 'categories');
CREATE TRIGGER document_enrollments_same_school BEFORE INSERT OR UPDATE ON public.document_enrollments
  FOR EACH ROW EXECUTE FUNCTION public.check_same_school('document_id', 'student_documents', 'enrollment_id', 'student_enrollments');

-- Soft-deletes one document of the caller's school; a document that is
-- missing, already deleted or of another school is an error, not a silent no-op.
CREATE FUNCTION public.soft_delete_document(doc_id uuid) RETURNS boolean
LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'stand-in: the body is in backend/procedures'; END $$;
GRANT EXECUTE ON FUNCTION public.soft_delete_document(uuid) TO authenticated, service_role;

-- ---------------------------------------------------------------------------
-- The document kinds and the global template of each.

INSERT INTO public.document_template_types (name, description, display_context) VALUES
  ('data_processing_agreement', 'Acord privind prelucrarea datelor cu caracter personal', 'student'),
  ('enrollment_application', 'Cerere de înscriere la cursurile școlii', 'enrollment'),
  ('training_contract', 'Contract de școlarizare', 'enrollment'),
  ('supplementary_hours_contract', 'Contract de școlarizare pentru ore suplimentare', 'enrollment'),
  ('chief_service_request', 'Cerere către șeful serviciului de permise', 'enrollment'),
  ('training_records', 'Fișe de școlarizare (teorie și practică)', 'enrollment'),
  ('student_logbook', 'Caietul cursantului', 'enrollment'),
  ('criminal_record_consent', 'Formular de consimțământ pentru cazierul judiciar', 'student'),
  ('exam_penalty_sheet', 'Fișa de penalizare la examen', 'enrollment'),
  ('payment_receipt', 'Chitanță pentru o plată', 'payment');

INSERT INTO public.document_templates (school_id, template_type_id, name, description, file_name, display_order)
SELECT NULL, t.id, v.name, t.description, v.file_name, v.display_order
  FROM (VALUES
    ('data_processing_agreement', 'Acord Prelucrare Date', 'acord-prelucrare-date.html', 1),
    ('enrollment_application', 'Cerere Înscriere', 'cerere-inscriere.html', 2),
    ('training_contract', 'Contract Școlarizare', 'contract-scolarizare.html', 3),
    ('supplementary_hours_contract', 'Contract Ore Suplimentare', 'contract-ore-suplimentare.html', 4),
    ('chief_service_request', 'Cerere Șef Serviciu', 'cerere-sef-serviciu.html', 5),
    ('training_records', 'Fișe Școlarizare', 'fise-scolarizare.html', 6),
    ('student_logbook', 'Caiet Cursant', 'caiet-cursant.html', 7),
    ('criminal_record_consent', 'Formular Cazier', 'formular-cazier.html', 8),
    ('exam_penalty_sheet', 'Fișă Penalizare Examen', 'fisa-penalizare-examen.html', 9),
    ('payment_receipt', 'Chitanță', 'chitanta-plata.html', 10)
  ) AS v (type_name, name, file_name, display_order)
  JOIN public.document_template_types t ON t.name = v.type_name;
