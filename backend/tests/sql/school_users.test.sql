-- Managing a school's accounts: who may, the last administrator, and what a
-- deactivated user still reads.
BEGIN;
SELECT tests.start(14);

SELECT tests.school('Școala Conturi', 'admin@conturi.ro') AS school \gset
SELECT tests.school('Școala Vecină', 'admin@vecina.ro') AS other \gset
SELECT tests.admin_of(:'school') AS admin \gset
SELECT tests.member(:'school', 'secretara@conturi.ro') AS secretary \gset
SELECT tests.populate(:'school');
SELECT (SELECT id FROM roles WHERE school_id = :'school' AND name = 'Admin') AS admin_role,
       (SELECT id FROM roles WHERE school_id = :'school' AND name = 'Secretary') AS secretary_role,
       (SELECT id FROM roles WHERE school_id = :'other' AND name = 'Admin') AS foreign_role \gset

-- A secretary is refused with a reason, whatever she changes.
SELECT tests.act_as(:'secretary');
SELECT throws_ok(format('UPDATE users SET role_id = %L WHERE auth_id = %L', :'secretary_role', :'admin'),
                 'P0001', 'Doar administratorul școlii poate modifica conturile utilizatorilor.', 'a secretary cannot demote the administrator');
SELECT throws_ok(format('UPDATE users SET role_id = %L WHERE auth_id = %L', :'admin_role', :'secretary'),
                 'P0001', 'Doar administratorul școlii poate modifica conturile utilizatorilor.', 'nor promote herself');
SELECT throws_ok(format('UPDATE users SET deleted_at = now() WHERE auth_id = %L', :'admin'),
                 'P0001', 'Doar administratorul școlii poate modifica conturile utilizatorilor.', 'nor deactivate anybody');

-- The administrator: roles of the school only, and never the last administrator gone.
SELECT tests.act_as(:'admin');
SELECT throws_ok(format('UPDATE users SET role_id = %L WHERE auth_id = %L', :'foreign_role', :'secretary'),
                 'P0001', 'Rolul selectat nu aparține școlii.', 'a role of another school is refused');
SELECT throws_ok(format('UPDATE users SET role_id = %L WHERE auth_id = %L', :'secretary_role', :'admin'),
                 'P0001', 'Școala trebuie să aibă cel puțin un administrator activ.', 'the last administrator cannot be demoted');
UPDATE users SET role_id = :'admin_role' WHERE auth_id = :'secretary';
SELECT lives_ok(format('UPDATE users SET role_id = %L WHERE auth_id = %L', :'secretary_role', :'admin'),
                'with a second administrator, the first may step down');
SELECT tests.act_as(:'secretary');
SELECT throws_ok(format('UPDATE users SET deleted_at = now() WHERE auth_id = %L AND deleted_at IS NULL', :'secretary'),
                 'P0001', 'Nu vă puteți dezactiva propriul cont.', 'nobody deactivates themselves');
SELECT throws_ok(format('UPDATE users SET role_id = %L WHERE auth_id = %L', :'secretary_role', :'secretary'),
                 'P0001', 'Școala trebuie să aibă cel puțin un administrator activ.', 'the new sole administrator cannot be demoted either');
UPDATE users SET role_id = :'admin_role' WHERE auth_id = :'admin';
SELECT tests.act_as(:'admin');
SELECT lives_ok(format('UPDATE users SET deleted_at = now() WHERE auth_id = %L AND deleted_at IS NULL', :'secretary'),
                'another administrator may be deactivated while one stays');

-- A deactivated user's earlier token reads nothing; reactivation gives the school back.
SELECT tests.act_as(:'secretary');
SELECT is((SELECT count(*)::int FROM users) + (SELECT count(*)::int FROM students) + (SELECT count(*)::int FROM vehicles)
          + (SELECT count(*)::int FROM instructors), 0, 'a deactivated user reads nothing at her next request');
SELECT tests.act_as(:'admin');
SELECT throws_ok(format('UPDATE users SET deleted_at = now() WHERE auth_id = %L AND deleted_at IS NULL', :'secretary'),
                 'P0001', 'Înregistrarea nu a fost găsită sau nu mai poate fi modificată.', 'a repeated deactivation matches no row and is an error');
SELECT lives_ok(format('UPDATE users SET deleted_at = NULL WHERE auth_id = %L AND deleted_at IS NOT NULL', :'secretary'),
                'the administrator reactivates her');
SELECT tests.act_as(:'secretary');
SELECT cmp_ok((SELECT count(*)::int FROM students), '>', 0, 'after reactivation she reads the school again');
SELECT tests.act_as(:'admin');
SELECT throws_ok(format('UPDATE users SET deleted_at = now() WHERE auth_id = %L AND deleted_at IS NULL', :'admin'),
                 'P0001', 'Nu vă puteți dezactiva propriul cont.', 'the administrator cannot deactivate herself either');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
