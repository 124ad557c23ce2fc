-- Test helpers, loaded into the throwaway test database only (never a migration).
CREATE SCHEMA IF NOT EXISTS tests;
GRANT USAGE ON SCHEMA tests TO authenticated, anon;
CREATE EXTENSION IF NOT EXISTS pgtap SCHEMA tests;
ALTER DATABASE sarvelin_test SET search_path = public, tests;

-- pgTAP keeps its counters in temporary tables of the session; the
-- assertions made while acting as a signed-in user need them too.
CREATE FUNCTION tests.start(p_tests integer) RETURNS SETOF text
LANGUAGE plpgsql AS $$
BEGIN
  RETURN QUERY SELECT tests.plan(p_tests);
  EXECUTE format('GRANT USAGE ON SCHEMA %s TO authenticated', pg_my_temp_schema()::regnamespace);
  EXECUTE format('GRANT ALL ON ALL TABLES IN SCHEMA %s TO authenticated', pg_my_temp_schema()::regnamespace);
  EXECUTE format('GRANT ALL ON ALL SEQUENCES IN SCHEMA %s TO authenticated', pg_my_temp_schema()::regnamespace);
END
$$;

-- An authentication account (as the gateway would create it).
CREATE FUNCTION tests.account(p_email text) RETURNS uuid
LANGUAGE sql AS $$
  INSERT INTO auth.users (email, encrypted_password) VALUES (p_email, crypt('Parola123', gen_salt('bf', 4)))
  RETURNING id
$$;

-- Act as the signed-in owner of an account for the rest of the transaction,
-- the way the gateway runs a request.
CREATE FUNCTION tests.act_as(p_auth_id uuid) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('request.jwt.claims',
    json_build_object('sub', p_auth_id, 'role', 'authenticated')::text, true);
  SET LOCAL ROLE authenticated;
END
$$;

CREATE FUNCTION tests.act_as_owner() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RESET ROLE;
  PERFORM set_config('request.jwt.claims', '', true);
END
$$;

-- A school with its administrator, registered through the sign-up procedure.
CREATE FUNCTION tests.school(p_name text, p_admin_email text) RETURNS uuid
LANGUAGE plpgsql AS $$
DECLARE
  admin_account uuid := tests.account(p_admin_email);
  answer jsonb;
BEGIN
  PERFORM tests.act_as(admin_account);
  answer := public.signup_school_and_admin(p_name, NULL, NULL, 'Str. Lungă 1', 'Cluj-Napoca', 'Cluj',
    '+40712345678', 'office@' || p_admin_email, admin_account, p_admin_email, 'Ana', 'Pop', NULL);
  PERFORM tests.act_as_owner();
  IF NOT (answer ->> 'success')::boolean THEN
    RAISE EXCEPTION 'sign-up failed: %', answer;
  END IF;
  RETURN (answer ->> 'school_id')::uuid;
END
$$;

CREATE FUNCTION tests.admin_of(p_school_id uuid) RETURNS uuid
LANGUAGE sql AS $$
  SELECT u.auth_id FROM public.users u JOIN public.roles r ON r.id = u.role_id
   WHERE u.school_id = p_school_id AND r.is_admin ORDER BY u.created_at LIMIT 1
$$;

-- Another member of the school with the given role name; answers the account id.
CREATE FUNCTION tests.member(p_school_id uuid, p_email text, p_role text DEFAULT 'Secretary') RETURNS uuid
LANGUAGE plpgsql AS $$
DECLARE
  acc uuid := tests.account(p_email);
BEGIN
  PERFORM public.create_school_user_row(acc, p_school_id, p_email, 'Maria', 'Ionescu', NULL,
    (SELECT id FROM public.roles WHERE school_id = p_school_id AND name = p_role LIMIT 1));
  RETURN acc;
END
$$;

-- One row in every business table of a school, so that isolation checks
-- have something to (not) see. Answers the ids by table name.
CREATE FUNCTION tests.populate(p_school_id uuid) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  ids jsonb := '{}'::jsonb;
  v uuid;
  actor uuid := (SELECT id FROM public.users WHERE school_id = p_school_id ORDER BY created_at LIMIT 1);
BEGIN
  INSERT INTO public.categories (school_id, code, name, base_price) VALUES (p_school_id, 'B', 'Curs Complet', 2000)
    RETURNING id INTO v; ids := ids || jsonb_build_object('categories', v);
  INSERT INTO public.instructors (school_id, first_name, last_name, is_instructor, is_professor)
    VALUES (p_school_id, 'Ion', 'Vasile', true, true) RETURNING id INTO v; ids := ids || jsonb_build_object('instructors', v);
  INSERT INTO public.vehicles (school_id, registration_number, category) VALUES (p_school_id, 'CJ-01-ABC', 'B')
    RETURNING id INTO v; ids := ids || jsonb_build_object('vehicles', v);
  INSERT INTO public.payment_presets (school_id, name, installments, is_default)
    VALUES (p_school_id, 'Standard', '[{"label":"Avans","percent":50,"due_days":0},{"label":"Rata 1","percent":50,"due_days":30}]', true)
    RETURNING id INTO v; ids := ids || jsonb_build_object('payment_presets', v);
  INSERT INTO public.series (school_id, name, category, start_date) VALUES (p_school_id, 'Seria 1', 'B', public.local_today())
    RETURNING id INTO v; ids := ids || jsonb_build_object('series', v);
  ids := ids || jsonb_build_object('groups', (SELECT id FROM public.groups WHERE series_id = v));
  INSERT INTO public.students (school_id, first_name, last_name, cnp) VALUES (p_school_id, 'Elev', 'Test', '5010101123456')
    RETURNING id INTO v; ids := ids || jsonb_build_object('students', v);
  INSERT INTO public.student_enrollments (school_id, student_id, category_id, group_id, created_by)
    VALUES (p_school_id, v, (ids ->> 'categories')::uuid, (ids ->> 'groups')::uuid, actor)
    RETURNING id INTO v; ids := ids || jsonb_build_object('student_enrollments', v);
  INSERT INTO public.lessons (school_id, student_id, enrollment_id, lesson_type, duration_hours)
    VALUES (p_school_id, (ids ->> 'students')::uuid, v, 'practical', 1.5);
  INSERT INTO public.student_invoices (school_id, student_id, enrollment_id, invoice_number, base_price, total_price, created_by)
    VALUES (p_school_id, (ids ->> 'students')::uuid, v, 'INV-T1', 1000, 1000, actor)
    RETURNING id INTO v; ids := ids || jsonb_build_object('student_invoices', v);
  INSERT INTO public.payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date) VALUES
    (p_school_id, v, 1, 400, public.local_today() - 10), (p_school_id, v, 2, 600, public.local_today() + 20);
  INSERT INTO public.payments (school_id, student_id, student_invoice_id, amount, payment_date, payment_method, receipt_number)
    VALUES (p_school_id, (ids ->> 'students')::uuid, v, 100, public.local_today(), 'cash', 'R-T1') RETURNING id INTO v;
  INSERT INTO public.payment_allocations (school_id, payment_id, payment_schedule_id, amount)
    VALUES (p_school_id, v, (SELECT id FROM public.payment_schedule WHERE student_invoice_id = (ids ->> 'student_invoices')::uuid
                             AND installment_number = 1), 100);
  INSERT INTO public.document_templates (school_id, template_type_id, name)
    VALUES (p_school_id, (SELECT id FROM public.document_template_types WHERE name = 'training_contract'), 'Contract propriu')
    RETURNING id INTO v;
  INSERT INTO public.template_category_restrictions (school_id, template_type_id, category_id)
    VALUES (p_school_id, (SELECT id FROM public.document_template_types WHERE name = 'training_contract'), (ids ->> 'categories')::uuid);
  INSERT INTO public.student_documents (school_id, student_id, template_id, document_name)
    VALUES (p_school_id, (ids ->> 'students')::uuid, v, 'Test_Elev_Contract.pdf') RETURNING id INTO v;
  ids := ids || jsonb_build_object('student_documents', v);
  INSERT INTO public.document_enrollments (school_id, document_id, enrollment_id)
    VALUES (p_school_id, v, (ids ->> 'student_enrollments')::uuid);
  INSERT INTO public.audit_logs (school_id, user_id, table_name, record_id, action)
    VALUES (p_school_id, actor, 'students', (ids ->> 'students')::uuid, 'create');
  INSERT INTO public.analytics_deletion_requests (school_id, requested_by, events_deleted)
    VALUES (p_school_id, actor, 0);
  RETURN ids;
END
$$;

-- What the invoice list shows of each invoice's instalments and payments,
-- worked out afresh from the rows (as the list once worked it out on every
-- reading), and the invoices whose stored row differs from it or is missing.
CREATE VIEW tests.fresh_invoice_totals AS
SELECT i.id AS student_invoice_id, coalesce(pl.paid, 0) AS paid, coalesce(pl.cancelled_unpaid, 0) AS cancelled_unpaid,
       pl.oldest_unpaid_due, coalesce(m.payment_methods, '{}') AS payment_methods
  FROM public.student_invoices i
  LEFT JOIN (SELECT student_invoice_id, sum(paid_amount) AS paid,
                    sum(amount - paid_amount) FILTER (WHERE status = 'cancelled') AS cancelled_unpaid,
                    min(due_date) FILTER (WHERE status NOT IN ('paid', 'cancelled') AND paid_amount < amount) AS oldest_unpaid_due
               FROM public.payment_schedule WHERE deleted_at IS NULL GROUP BY student_invoice_id) pl ON pl.student_invoice_id = i.id
  LEFT JOIN (SELECT ps.student_invoice_id, array_agg(DISTINCT p.payment_method ORDER BY p.payment_method) AS payment_methods
               FROM public.payment_schedule ps JOIN public.payments p ON p.payment_schedule_id = ps.id
              WHERE ps.deleted_at IS NULL AND p.deleted_at IS NULL AND p.voided_at IS NULL
              GROUP BY ps.student_invoice_id) m ON m.student_invoice_id = i.id;
CREATE VIEW tests.stale_invoice_totals AS
SELECT i.school_id, i.invoice_number
  FROM public.student_invoices i
  JOIN tests.fresh_invoice_totals f ON f.student_invoice_id = i.id
  LEFT JOIN public.student_invoice_totals t ON t.student_invoice_id = i.id
 WHERE (t.paid, t.cancelled_unpaid, t.oldest_unpaid_due, t.payment_methods)
       IS DISTINCT FROM (f.paid, f.cancelled_unpaid, f.oldest_unpaid_due, f.payment_methods);

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA tests TO authenticated, anon;

-- The SQLSTATE and hint of the error a statement raises ('' when none).
CREATE FUNCTION tests.error_of(p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  state text;
  hint text;
BEGIN
  EXECUTE p_sql;
  RETURN '';
EXCEPTION WHEN OTHERS THEN
  GET STACKED DIAGNOSTICS state = RETURNED_SQLSTATE, hint = PG_EXCEPTION_HINT;
  RETURN state || ' ' || hint;
END
$$;
GRANT EXECUTE ON FUNCTION tests.error_of(text) TO authenticated;
