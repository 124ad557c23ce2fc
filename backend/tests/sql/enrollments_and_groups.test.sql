-- Series and groups, group history, withdrawal and its undo, and the
-- smaller rules: default preset, service deletion, documents, consent.
BEGIN;
SELECT tests.start(34);

SELECT tests.school('Școala G', 'admin@g.ro') AS school \gset
SELECT tests.school('Școala H', 'admin@h.ro') AS other_school \gset
SELECT tests.populate(:'school') AS fixture \gset
SELECT tests.populate(:'other_school') IS NOT NULL AS other_populated \gset
SELECT (:'fixture'::jsonb ->> 'students') AS student, (:'fixture'::jsonb ->> 'categories') AS category \gset
SELECT tests.act_as(tests.admin_of(:'school'));

-- A new series starts with its first group, sized by the school's settings.
UPDATE schools SET settings = '{"group_settings": {"max_students_per_group": 12}}' WHERE id = :'school';
INSERT INTO series (school_id, name, category, start_date) VALUES (:'school', 'Seria Martie', 'B', '2026-03-01')
RETURNING id AS series \gset
SELECT is((SELECT string_agg(name || '#' || group_number || '/' || max_capacity, ',') FROM groups WHERE series_id = :'series'),
          'Grupa 1#1/12', 'the first group is created with the school''s capacity');
SELECT throws_ok($$INSERT INTO series (school_id, name, category, start_date) SELECT school_id, name, 'B', public.local_today() FROM series WHERE name = 'Seria Martie'$$,
                 '23505', NULL, 'series names are unique in the school');

-- Group numbers.
SELECT is(public.get_next_group_number(:'series'), 2, 'the next group number');
INSERT INTO groups (school_id, series_id, name, group_number) VALUES (:'school', :'series', 'Grupa 2', 2);
INSERT INTO groups (school_id, series_id, name, group_number) VALUES (:'school', :'series', 'Grupa 2', 2);
SELECT is((SELECT string_agg(name, ',' ORDER BY group_number) FROM groups WHERE series_id = :'series'),
          'Grupa 1,Grupa 2,Grupa 3', 'a number taken meanwhile moves to the next free one, name included');
SELECT public.auto_create_next_group(:'series', :'school', NULL) AS created_group \gset
SELECT is((SELECT name || '#' || group_number || '/' || coalesce(max_capacity::text, '-') FROM groups WHERE id = :'created_group'),
          'Grupa 4#4/-', 'auto_create_next_group opens the next group');
SELECT throws_ok(format('SELECT public.auto_create_next_group(%L, %L, 30)', :'series', :'other_school'),
                 'P0001', 'Nu aveți acces la această școală.', 'not for another school');
SELECT throws_ok(format('SELECT public.get_next_group_number(%L)', (SELECT id FROM series WHERE school_id = :'other_school' LIMIT 1)),
                 'P0001', NULL, 'no numbers of a series the caller cannot see');
SELECT throws_ok(format('UPDATE groups SET group_number = 9 WHERE series_id = %L AND group_number = 4', :'series'),
                 'P0001', NULL, 'a group keeps its number');

-- Group history follows the enrolment.
SELECT id AS group1 FROM groups WHERE series_id = :'series' AND group_number = 1 \gset
SELECT id AS group2 FROM groups WHERE series_id = :'series' AND group_number = 2 \gset
INSERT INTO student_enrollments (school_id, student_id, category_id, group_id, created_by, updated_by)
VALUES (:'school', :'student', :'category', :'group1', NULL, NULL)
RETURNING id AS enrollment \gset
SELECT is((SELECT created_by = current_app_user_id() AND updated_by = current_app_user_id() FROM student_enrollments WHERE id = :'enrollment'),
          true, 'actor columns hold the caller, whatever the client sent');
UPDATE student_enrollments SET group_id = :'group2' WHERE id = :'enrollment';
SELECT is((SELECT string_agg(g.name || ':' || (h.left_at IS NULL)::text, ',' ORDER BY h.assigned_at, g.group_number)
             FROM student_group_history h JOIN groups g ON g.id = h.group_id WHERE h.enrollment_id = :'enrollment'),
          'Grupa 1:false,Grupa 2:true', 'moving an enrolment closes the old group and opens the new one');
SELECT throws_ok(format('INSERT INTO student_group_history (school_id, student_id, group_id) VALUES (%L, %L, %L)', :'school', :'student', :'group1'),
                 '42501', NULL, 'clients do not write group history');

-- Archiving a group takes its students out and closes their history.
UPDATE groups SET status = 'archived', deleted_at = now() WHERE id = :'group2';
SELECT is((SELECT group_id FROM student_enrollments WHERE id = :'enrollment'), NULL, 'an archived group''s enrolments stay, without a group');
SELECT is((SELECT count(*)::int FROM student_group_history WHERE enrollment_id = :'enrollment' AND left_at IS NULL), 0,
          'and their history row is closed');

-- Withdrawal cancels the unpaid part; undo restores it.
INSERT INTO student_invoices (school_id, student_id, enrollment_id, invoice_number, base_price, total_price)
VALUES (:'school', :'student', :'enrollment', 'W-1', 1000, 1000) RETURNING id AS invoice \gset
INSERT INTO payment_schedule (school_id, student_invoice_id, installment_number, amount, due_date) VALUES
  (:'school', :'invoice', 1, 300, public.local_today() - 5), (:'school', :'invoice', 2, 350, public.local_today() + 25),
  (:'school', :'invoice', 3, 350, public.local_today() + 55);
SELECT public.record_payment(:'school', :'invoice', 400, public.local_today(), 'cash', NULL, NULL, NULL) IS NOT NULL AS paid \gset
SELECT throws_ok(format('UPDATE student_enrollments SET status = ''withdrawn'' WHERE id = %L', :'enrollment'),
                 'P0001', NULL, 'a client cannot withdraw an enrolment by editing it');
SELECT throws_ok(format('SELECT public.withdraw_enrollment(%L, public.local_today(), ''  '')', :'enrollment'),
                 'P0001', 'Motivul retragerii este obligatoriu.', 'a withdrawal needs a reason');
SELECT throws_ok(format('SELECT public.withdraw_enrollment(%L, public.local_today() + 1, ''mutare'')', :'enrollment'),
                 'P0001', 'Data retragerii nu poate fi în viitor.', 'not in the future');
SELECT is(public.withdraw_enrollment(:'enrollment', public.local_today(), 'S-a mutat') ->> 'cancelled_total', '600.00',
          'withdrawal cancels the unpaid 250 + 350');
SELECT is((SELECT string_agg(installment_number || ':' || status, ' ' ORDER BY installment_number) FROM payment_schedule WHERE student_invoice_id = :'invoice'),
          '1:paid 2:cancelled 3:cancelled', 'paid instalments stay, the rest is cancelled');
SELECT throws_ok(format('SELECT public.withdraw_enrollment(%L, public.local_today(), ''iar'')', :'enrollment'),
                 'P0001', 'Înscrierea este deja retrasă.', 'a second withdrawal is refused');
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 1, public.local_today(), ''cash'', NULL, NULL, NULL)', :'school', :'invoice'),
                 'P0001', 'Suma depășește totalul restant cu 1,00 RON', 'nothing is left to pay after a withdrawal');
SELECT lives_ok(format('SELECT public.undo_enrollment_withdrawal(%L)', :'enrollment'), 'the withdrawal is undone');
SELECT is((SELECT status || '|' || coalesce(withdrawal_reason, 'null') || '|' || coalesce(withdrawal_snapshot::text, 'null') FROM student_enrollments WHERE id = :'enrollment'),
          'active|null|null', 'the enrolment returns to its status');
SELECT is((SELECT string_agg(installment_number || ':' || status, ' ' ORDER BY installment_number) FROM payment_schedule WHERE student_invoice_id = :'invoice'),
          '1:paid 2:pending 3:pending', 'the cancelled instalments are payable again');
SELECT throws_ok(format('SELECT public.undo_enrollment_withdrawal(%L)', :'enrollment'),
                 'P0001', NULL, 'undo without a withdrawal is refused');

-- A service with live enrolments cannot be deleted.
SELECT throws_ok(format('UPDATE categories SET deleted_at = now(), is_active = false WHERE id = %L', :'category'),
                 'P0001', 'Serviciul are cursanți înscriși și nu poate fi șters.', 'a service in use cannot be deleted');

-- One default preset per school: a new default takes the flag over.
INSERT INTO payment_presets (school_id, name, installments, is_default)
VALUES (:'school', 'Integral', '[{"label":"Integral","percent":100,"due_days":0}]', true);
SELECT is((SELECT string_agg(name, ',') FROM payment_presets WHERE school_id = :'school' AND is_default), 'Integral',
          'the new default is the only default');

-- Soft deletions through REST that match no row are errors too.
SELECT throws_ok(format('UPDATE vehicles SET deleted_at = now() WHERE id = %L', (SELECT id FROM vehicles WHERE school_id = :'other_school' LIMIT 1)),
                 'P0001', 'Înregistrarea nu a fost găsită sau nu mai poate fi modificată.', 'deactivating a vehicle of another school is an error');
SELECT throws_ok($$UPDATE payment_presets SET deleted_at = now() WHERE name = 'Integral' AND is_default = false AND deleted_at IS NULL$$,
                 'P0001', NULL, 'deleting a preset that has become the default is an error');
SELECT lives_ok($$UPDATE student_enrollments SET deleted_at = now() WHERE student_id = gen_random_uuid() AND deleted_at IS NULL$$,
                'archiving the enrolments of a student who has none is fine');

-- Documents: soft deletion that matches nothing is an error.
SELECT (:'fixture'::jsonb ->> 'student_documents') AS document \gset
SELECT ok(public.soft_delete_document(:'document'), 'a document is soft-deleted');
SELECT throws_ok(format('SELECT public.soft_delete_document(%L)', :'document'), 'P0001',
                 'Documentul nu a putut fi șters — nu a fost găsit sau nu aveți permisiuni.', 'deleting it again is an error');
SELECT is((SELECT count(*)::int FROM document_templates t JOIN document_template_types k ON k.id = t.template_type_id
            WHERE t.school_id IS NULL AND k.name = 'payment_receipt' AND k.display_context = 'payment'), 1,
          'the global receipt template exists and is not offered in the documents tab');

-- Consent.
SELECT public.update_analytics_consent(:'school', true, false);
SELECT public.set_analytics_user_hash(:'school', repeat('a', 64));
SELECT public.set_analytics_user_hash(:'school', repeat('b', 64));
SELECT results_eq(format('SELECT analytics_enabled, error_reporting_enabled, last_consent_date IS NOT NULL, user_id_hash FROM public.get_analytics_consent(%L)', :'school'),
                  format('VALUES (true, false, true, %L::text)', repeat('a', 64)),
                  'consent is stored and the anonymous id is set once');
SELECT throws_ok(format('SELECT * FROM public.get_analytics_consent(%L)', :'other_school'), 'P0001', NULL,
                 'no consent of another school');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
