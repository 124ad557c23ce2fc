-- Row-level security of every business table: members of a school read and
-- write their school's rows, a super administrator any school's, nobody else
-- anything. What a client may do at all is set by the grants: payments,
-- paid amounts and instalment statuses change only through procedures, and
-- document_enrollments is the one table a client deletes from.

DO $$
DECLARE
  t record;
  member text := 'school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin())';
BEGIN
  FOR t IN SELECT * FROM (VALUES
      ('categories', 'SELECT, INSERT, UPDATE'),
      ('instructors', 'SELECT, INSERT, UPDATE'),
      ('vehicles', 'SELECT, INSERT, UPDATE'),
      ('payment_presets', 'SELECT, INSERT, UPDATE'),
      ('series', 'SELECT, INSERT, UPDATE'),
      ('groups', 'SELECT, INSERT, UPDATE'),
      ('students', 'SELECT, INSERT, UPDATE'),
      ('student_enrollments', 'SELECT, INSERT, UPDATE'),
      ('student_group_history', 'SELECT'),
      ('lessons', 'SELECT, INSERT, UPDATE'),
      ('student_invoices', 'SELECT, INSERT'),
      ('payment_schedule', 'SELECT, INSERT'),
      ('payments', 'SELECT'),
      ('payment_allocations', 'SELECT'),
      ('template_category_restrictions', 'SELECT, INSERT, UPDATE'),
      ('student_documents', 'SELECT, INSERT, UPDATE'),
      ('document_enrollments', 'SELECT, INSERT, DELETE'),
      ('school_analytics_consent', 'SELECT')
    ) AS v (table_name, privileges)
  LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t.table_name);
    -- Every list filters on the school, and so does every policy.
    EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON public.%I (school_id)', t.table_name || '_school_id_idx', t.table_name);
    EXECUTE format('GRANT %s ON public.%I TO authenticated', t.privileges, t.table_name);
    EXECUTE format('GRANT ALL ON public.%I TO service_role', t.table_name);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s)',
                   t.table_name || '_select', t.table_name, member);
    IF t.privileges LIKE '%INSERT%' THEN
      EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)',
                     t.table_name || '_insert', t.table_name, member);
    END IF;
    IF t.privileges LIKE '%UPDATE%' THEN
      EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                     t.table_name || '_update', t.table_name, member, member);
    END IF;
    IF t.privileges LIKE '%DELETE%' THEN
      EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s)',
                     t.table_name || '_delete', t.table_name, member);
    END IF;
  END LOOP;
END
$$;

-- Document kinds are global and read-only.
ALTER TABLE public.document_template_types ENABLE ROW LEVEL SECURITY;
GRANT SELECT ON public.document_template_types TO authenticated;
GRANT ALL ON public.document_template_types TO service_role;
CREATE POLICY document_template_types_select ON public.document_template_types FOR SELECT TO authenticated
  USING ((SELECT public.current_app_user_id()) IS NOT NULL);

-- Global templates (school_id null) are read by every signed-in user and
-- changed by nobody through REST; a school's own templates follow the
-- member rule.
ALTER TABLE public.document_templates ENABLE ROW LEVEL SECURITY;
GRANT SELECT, INSERT, UPDATE ON public.document_templates TO authenticated;
GRANT ALL ON public.document_templates TO service_role;
CREATE POLICY document_templates_select ON public.document_templates FOR SELECT TO authenticated
  USING ((school_id IS NULL AND (SELECT public.current_app_user_id()) IS NOT NULL)
         OR school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin()));
CREATE POLICY document_templates_insert ON public.document_templates FOR INSERT TO authenticated
  WITH CHECK (school_id IS NOT NULL AND (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin())));
CREATE POLICY document_templates_update ON public.document_templates FOR UPDATE TO authenticated
  USING (school_id IS NOT NULL AND (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin())))
  WITH CHECK (school_id IS NOT NULL AND (school_id = (SELECT public.current_school_id()) OR (SELECT public.is_super_admin())));
