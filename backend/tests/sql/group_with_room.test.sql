-- Overflow out of a full group: the chosen group while it has room, else the first later
-- active group with room, else a new group.
BEGIN;
SELECT tests.start(7);

SELECT tests.school('Școala R', 'admin@r.ro') AS school \gset
SELECT tests.school('Școala S', 'admin@s.ro') AS other_school \gset
SELECT tests.admin_of(:'other_school') AS other_admin \gset
SELECT tests.act_as(tests.admin_of(:'school'));
INSERT INTO categories (school_id, code, name) VALUES (:'school', 'B', 'Curs B') RETURNING id AS service \gset
INSERT INTO students (school_id, first_name, last_name) VALUES (:'school', 'Ana', 'Loc') RETURNING id AS student \gset
INSERT INTO series (school_id, name, category, start_date) VALUES (:'school', 'Seria R', 'B', public.local_today()) RETURNING id AS series \gset
UPDATE groups SET max_capacity = 1 WHERE series_id = :'series' RETURNING id AS group1 \gset

SELECT is(public.next_group_with_room(:'group1', :'school', 1), :'group1'::uuid, 'a group with room is kept');
INSERT INTO student_enrollments (school_id, student_id, category_id, group_id) VALUES (:'school', :'student', :'service', :'group1');
SELECT public.next_group_with_room(:'group1', :'school', 5) AS group2 \gset
SELECT is((SELECT name || '/' || max_capacity FROM groups WHERE id = :'group2'), 'Grupa 2/5', 'a full group opens the next one');
SELECT is(public.next_group_with_room(:'group1', :'school', 5), :'group2'::uuid, 'a later group with room is taken instead of a new one');
UPDATE groups SET status = 'completed' WHERE id = :'group2';
SELECT public.next_group_with_room(:'group1', :'school', NULL) AS group3 \gset
SELECT is((SELECT group_number FROM groups WHERE id = :'group3'), 3, 'a completed group is passed over');
SELECT is((SELECT count(*)::int FROM groups WHERE series_id = :'series'), 3, 'one group per overflow');
SELECT throws_ok(format('SELECT public.next_group_with_room(%L, %L, 1)', :'group1', :'other_school'),
                 'P0001', 'Nu aveți acces la această școală.', 'not for another school');
SELECT tests.act_as(:'other_admin');
SELECT throws_ok(format('SELECT public.next_group_with_room(%L, %L, 1)', :'group1', :'other_school'),
                 'P0001', 'Grupa nu a fost găsită', 'a group of another school is not found');
SELECT tests.act_as_owner();

SELECT * FROM finish();
ROLLBACK;
