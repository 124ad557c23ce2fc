-- Sign-up, the caller helpers, account checks and the guards of the tenant core.
BEGIN;
SELECT tests.start(29);

-- Sign-up creates school, roles and admin together, for the caller's own fresh account only.
SELECT tests.account('nou@scoala.ro') AS fresh \gset
SELECT tests.account('altul@scoala.ro') AS other \gset
SELECT tests.act_as(:'fresh');
SELECT is(public.signup_school_and_admin('Școala Nouă', NULL, NULL, 'Str. 1', 'Iași', 'Iași', '+40712345678',
          'office@nou.ro', :'other', 'altul@scoala.ro', 'Ion', 'Pop', NULL) ->> 'error',
          'Contul de administrator nu corespunde utilizatorului autentificat.',
          'sign-up for another account than the caller is refused');
SELECT public.signup_school_and_admin('Școala Nouă', NULL, 'J22/1/2020', 'Str. 1', 'Iași', 'Iași', '+40712345678',
       'office@nou.ro', :'fresh', 'spoofed@elsewhere.ro', 'Ion', 'Pop', '') AS answer \gset
SELECT ok((:'answer'::jsonb ->> 'success')::boolean, 'sign-up succeeds for the caller''s own account');
SELECT is(public.signup_school_and_admin('A doua', NULL, NULL, 'Str. 1', 'Iași', 'Iași', '+40712345678',
          'x@nou.ro', :'fresh', 'nou@scoala.ro', 'Ion', 'Pop', NULL) ->> 'error',
          'Acest cont are deja o școală înregistrată.', 'a second sign-up with the same account is refused');
SELECT tests.act_as_owner();
SELECT (:'answer'::jsonb ->> 'school_id') AS school \gset
SELECT is((SELECT cui || '|' || reg_com || '|' || city FROM schools WHERE id = :'school'), '|J22/1/2020|Iași',
          'empty fiscal code is stored as the empty text');
SELECT is((SELECT string_agg(name, ',' ORDER BY name) FROM roles WHERE school_id = :'school'), 'Admin,Instructor,Secretary',
          'the school gets its roles');
SELECT is((SELECT email || '|' || coalesce(phone, 'null') FROM users WHERE auth_id = :'fresh'), 'nou@scoala.ro|null',
          'the admin row takes the account''s own e-mail, not the one sent');
SELECT is((SELECT count(*)::int FROM school_analytics_consent WHERE school_id = :'school' AND NOT analytics_enabled), 1,
          'the school starts with analytics off');
SELECT is((SELECT count(*)::int FROM schools WHERE name = 'A doua'), 0, 'a refused sign-up leaves nothing behind');

-- Account checks the gateway makes.
SELECT ok(public.auth_account_is_orphan(:'other') AND public.auth_account_is_active(:'other'),
          'an account without a users row is an orphan and may sign in');
SELECT ok(NOT public.auth_account_is_orphan(:'fresh') AND public.auth_account_is_active(:'fresh'), 'a live user is active');

-- create_school_user_row: service role only, role of the same school only.
SELECT tests.school('Școala B', 'admin@b.ro') AS school_b \gset
SELECT throws_ok(format('SELECT public.create_school_user_row(%L, %L, ''x@y.ro'', ''A'', ''B'', NULL, %L)',
                        :'other', :'school', (SELECT id FROM roles WHERE school_id = :'school_b' LIMIT 1)),
                 'P0001', 'Rolul selectat nu aparține școlii.', 'a role of another school is refused');
SELECT tests.act_as(:'fresh');
SELECT throws_ok(format('SELECT public.create_school_user_row(%L, %L, ''x@y.ro'', ''A'', ''B'', NULL, NULL)', :'other', :'school'),
                 '42501', NULL, 'signed-in users cannot call create_school_user_row');
SELECT tests.act_as_owner();
SELECT tests.member(:'school', 'secretara@nou.ro') AS secretary \gset
SELECT ok(public.auth_account_is_active(:'secretary'), 'a new member is active');

-- Who may manage what.
SELECT tests.act_as(:'fresh');
SELECT ok(public.can_manage_school_users(:'school') AND public.can_manage_school_assets(:'school'),
          'the administrator manages users and profile');
SELECT ok(NOT public.can_manage_school_users(:'school_b') AND NOT public.can_manage_school_assets(:'school_b'),
          'but not those of another school');
SELECT tests.act_as(:'secretary');
SELECT ok(NOT public.can_manage_school_users(:'school') AND NOT public.can_manage_school_assets(:'school'),
          'a secretary manages neither');
SELECT is((SELECT count(*)::int FROM users WHERE school_id = :'school'), 2, 'a secretary reads the school''s users');
SELECT throws_ok(format('UPDATE users SET first_name = ''Hack'' WHERE auth_id = %L', :'fresh'),
                 'P0001', 'Doar administratorul școlii poate modifica conturile utilizatorilor.', 'a secretary is told she cannot edit users');
SELECT is((SELECT first_name FROM users WHERE auth_id = :'fresh'), 'Ion', 'a secretary cannot edit users');
SELECT throws_ok(format('UPDATE schools SET name = ''Altă școală'' WHERE id = %L', :'school'),
                 'P0001', 'Doar un administrator poate modifica datele școlii.', 'a secretary cannot change the profile');
SELECT lives_ok(format('UPDATE schools SET current_app_version = ''2.4.3'', last_update_check = now() WHERE id = %L', :'school'),
                'any member records the app version of the school');

-- No escalation through REST.
SELECT tests.act_as(:'fresh');
SELECT throws_ok(format('UPDATE users SET is_super_admin = true WHERE auth_id = %L', :'fresh'),
                 'P0001', NULL, 'nobody grants themselves super-administrator rights');
SELECT throws_ok(format('UPDATE users SET school_id = %L WHERE auth_id = %L', :'school_b', :'secretary'),
                 'P0001', NULL, 'nobody moves a user to another school');
SELECT throws_ok(format('INSERT INTO audit_logs (school_id, user_id, table_name, action) VALUES (%L, (SELECT id FROM users WHERE auth_id = %L), ''students'', ''create'')',
                        :'school', :'secretary'),
                 '42501', NULL, 'audit records carry the caller as actor');
SELECT lives_ok(format('INSERT INTO audit_logs (school_id, user_id, table_name, action) VALUES (%L, current_app_user_id(), ''students'', ''create'')', :'school'),
                'the caller writes audit records of the school');

SELECT throws_ok(format('UPDATE users SET deleted_at = now() WHERE auth_id = %L', :'fresh'),
                 'P0001', 'Nu vă puteți dezactiva propriul cont.', 'nobody deactivates their own account');

-- A deactivated user is nobody.
UPDATE users SET deleted_at = now() WHERE auth_id = :'secretary';
SELECT tests.act_as_owner();
SELECT ok(NOT public.auth_account_is_active(:'secretary'), 'a deactivated user is not active');
SELECT tests.act_as(:'secretary');
SELECT is((SELECT count(*)::int FROM schools) + (SELECT count(*)::int FROM users) + (SELECT count(*)::int FROM document_templates), 0,
          'a deactivated user reads nothing, global templates included');
SELECT tests.act_as_owner();
SELECT tests.act_as(tests.account('strain@nicaieri.ro'));
SELECT is((SELECT count(*)::int FROM schools) + (SELECT count(*)::int FROM roles), 0, 'an account without a users row reads nothing');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
