-- Demo data for the run command: one driving school with its administrator
-- account, catalog, staff, vehicles, a series with groups, students with
-- enrolments, invoices, instalments and payments. Safe to load again: rows
-- have fixed ids and are only added when missing. Dates follow today, so the
-- demo always shows paid, upcoming and overdue instalments.
--
-- The administrator's login is in demo.env (a password for a local demo
-- database only).

SET LOCAL client_min_messages = warning;
\o /dev/null

\set demo_email 'admin@scoala-demo.ro'
\set demo_password 'SarvelinDemo2026'

-- The authentication account, with a bcrypt hash as the gateway expects.
INSERT INTO auth.users (id, email, encrypted_password, raw_user_meta_data, email_confirmed_at)
SELECT 'd0000000-0000-4000-8000-000000000a01', :'demo_email', crypt(:'demo_password', gen_salt('bf', 10)),
       jsonb_build_object('first_name', 'Andrei', 'last_name', 'Mureșan',
                          'school_id', 'd0000000-0000-4000-8000-000000000001'),
       now()
WHERE NOT EXISTS (SELECT 1 FROM auth.users WHERE lower(email) = lower(:'demo_email'));

INSERT INTO public.schools (id, name, cui, reg_com, address, phone, email, city, county,
                            authorization_number, director_name, manager_name, secretary_name, settings)
VALUES ('d0000000-0000-4000-8000-000000000001', 'Școala de Șoferi Demo', 'RO12345678', 'J12/345/2015',
        'Str. Memorandumului nr. 28', '+40264123456', 'contact@scoala-demo.ro', 'Cluj-Napoca', 'Cluj',
        'AS 0047215/ARR/03.02.2023', 'Andrei Mureșan', 'Ioana Pop', 'Elena Rus',
        jsonb_build_object(
          'invoice_settings', jsonb_build_object('invoice_prefix', 'SD', 'next_invoice_number', 1,
                                                 'include_logo', false, 'footer_text', ''),
          'default_category', 'B',
          'default_category_id', 'd0000000-0000-4000-8000-000000000101',
          'group_settings', jsonb_build_object('max_students_per_group', 20, 'auto_create_groups', true)))
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.roles (id, school_id, name, description, is_admin) VALUES
  ('d0000000-0000-4000-8000-000000000011', 'd0000000-0000-4000-8000-000000000001', 'Admin', 'Administrator al școlii', true),
  ('d0000000-0000-4000-8000-000000000012', 'd0000000-0000-4000-8000-000000000001', 'Secretary', 'Secretariat', false),
  ('d0000000-0000-4000-8000-000000000013', 'd0000000-0000-4000-8000-000000000001', 'Instructor', 'Instructor auto', false)
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.users (id, auth_id, school_id, email, first_name, last_name, phone, role_id)
SELECT 'd0000000-0000-4000-8000-000000000021', a.id, 'd0000000-0000-4000-8000-000000000001',
       lower(a.email), 'Andrei', 'Mureșan', '+40744123456', 'd0000000-0000-4000-8000-000000000011'
  FROM auth.users a
 WHERE lower(a.email) = lower(:'demo_email')
ON CONFLICT DO NOTHING;

SELECT public.create_school_defaults('d0000000-0000-4000-8000-000000000001');

-- Services.
INSERT INTO public.categories (id, school_id, code, name, base_price, theory_hours, practical_hours, validity_months, contract_template) VALUES
  ('d0000000-0000-4000-8000-000000000101', 'd0000000-0000-4000-8000-000000000001', 'B', 'Curs Complet', 2800, 28, 30, 12, 'training_contract'),
  ('d0000000-0000-4000-8000-000000000102', 'd0000000-0000-4000-8000-000000000001', 'B', 'Ore Suplimentare', 600, 0, 6, 6, 'supplementary_hours_contract'),
  ('d0000000-0000-4000-8000-000000000103', 'd0000000-0000-4000-8000-000000000001', 'BE', 'Curs Remorcă', 1500, 8, 12, 12, 'training_contract'),
  ('d0000000-0000-4000-8000-000000000104', 'd0000000-0000-4000-8000-000000000001', 'C', 'Curs Camion', 4200, 36, 40, 12, 'training_contract'),
  ('d0000000-0000-4000-8000-000000000105', 'd0000000-0000-4000-8000-000000000001', 'A', 'Curs Motocicletă', 2200, 28, 24, 12, 'training_contract')
ON CONFLICT (id) DO NOTHING;

-- Payment presets.
INSERT INTO public.payment_presets (id, school_id, name, description, installments, is_default) VALUES
  ('d0000000-0000-4000-8000-000000000201', 'd0000000-0000-4000-8000-000000000001', 'Standard 3 rate',
   'Avans la înscriere și două rate lunare',
   '[{"label":"Avans","percent":30,"due_days":0},{"label":"Rata 1","percent":35,"due_days":30},{"label":"Rata 2","percent":35,"due_days":60}]', true),
  ('d0000000-0000-4000-8000-000000000202', 'd0000000-0000-4000-8000-000000000001', 'Integral', NULL,
   '[{"label":"Integral","percent":100,"due_days":0}]', false)
ON CONFLICT (id) DO NOTHING;

-- Staff.
INSERT INTO public.instructors (id, school_id, is_instructor, is_professor, first_name, last_name, phone, email,
                                license_number, license_issue_date, license_expiry_date, certificate_series,
                                certificate_number, certificate_issue_date, certificate_expiry_date,
                                medical_file_issue_date, medical_file_expiry_date, psychological_test_issue_date,
                                psychological_test_expiry_date, criminal_record_issue_date, criminal_record_expiry_date,
                                categories) VALUES
  ('d0000000-0000-4000-8000-000000000301', 'd0000000-0000-4000-8000-000000000001', true, false, 'Mihai', 'Popescu',
   '+40745111222', 'mihai.popescu@scoala-demo.ro', 'CJ123456', public.local_today() - 2000, public.local_today() + 1500, 'IA',
   '004512', public.local_today() - 700, public.local_today() + 1100, public.local_today() - 200, public.local_today() + 165,
   public.local_today() - 200, public.local_today() + 165, public.local_today() - 100, public.local_today() + 20, ARRAY['B', 'BE']),
  ('d0000000-0000-4000-8000-000000000302', 'd0000000-0000-4000-8000-000000000001', true, false, 'Vasile', 'Rusu',
   '+40745333444', 'vasile.rusu@scoala-demo.ro', 'CJ654321', public.local_today() - 3000, public.local_today() + 900, 'IB',
   '007788', public.local_today() - 900, public.local_today() + 900, public.local_today() - 300, public.local_today() + 65,
   public.local_today() - 300, public.local_today() + 65, public.local_today() - 300, public.local_today() + 65, ARRAY['C', 'A']),
  ('d0000000-0000-4000-8000-000000000303', 'd0000000-0000-4000-8000-000000000001', false, true, 'Elena', 'Dumitrescu',
   '+40745555666', 'elena.dumitrescu@scoala-demo.ro', NULL, NULL, NULL, 'PL', '001122', public.local_today() - 500,
   public.local_today() + 1300, public.local_today() - 100, public.local_today() + 265, public.local_today() - 100, public.local_today() + 265,
   public.local_today() - 100, public.local_today() + 265, NULL),
  ('d0000000-0000-4000-8000-000000000304', 'd0000000-0000-4000-8000-000000000001', true, true, 'Gheorghe', 'Tănase',
   '+40745777888', 'gheorghe.tanase@scoala-demo.ro', 'CJ778899', public.local_today() - 4000, public.local_today() + 400, 'IC',
   '009911', public.local_today() - 1100, public.local_today() - 12, public.local_today() - 380, public.local_today() - 15,
   public.local_today() - 380, public.local_today() + 350, public.local_today() - 50, public.local_today() + 315, ARRAY['B']),
  ('d0000000-0000-4000-8000-000000000305', 'd0000000-0000-4000-8000-000000000001', true, false, 'Adriana', 'Ciobanu',
   '+40745999000', 'adriana.ciobanu@scoala-demo.ro', 'BH445566', public.local_today() - 1500, public.local_today() + 2100, 'ID',
   '010203', public.local_today() - 300, public.local_today() + 1500, public.local_today() - 60, public.local_today() + 305,
   public.local_today() - 60, public.local_today() + 305, public.local_today() - 60, public.local_today() + 305, ARRAY['B', 'A'])
ON CONFLICT (id) DO NOTHING;

-- Vehicles and a trailer.
INSERT INTO public.vehicles (id, school_id, registration_number, make, model, year, category, insurance_expiry,
                             itp_expiry, personal_insurance_expiry, vignette_expiry, is_trailer) VALUES
  ('d0000000-0000-4000-8000-000000000401', 'd0000000-0000-4000-8000-000000000001', 'CJ-10-SDM', 'Dacia', 'Logan', 2022, 'B',
   public.local_today() + 200, public.local_today() + 300, public.local_today() + 200, public.local_today() + 120, false),
  ('d0000000-0000-4000-8000-000000000402', 'd0000000-0000-4000-8000-000000000001', 'CJ-11-SDM', 'Volkswagen', 'Golf', 2021, 'B',
   public.local_today() + 25, public.local_today() + 180, NULL, public.local_today() + 60, false),
  ('d0000000-0000-4000-8000-000000000403', 'd0000000-0000-4000-8000-000000000001', 'CJ-12-SDM', 'MAN', 'TGL', 2019, 'C',
   public.local_today() + 150, public.local_today() + 90, public.local_today() + 150, public.local_today() + 150, false),
  ('d0000000-0000-4000-8000-000000000404', 'd0000000-0000-4000-8000-000000000001', 'CJ-13-SDM', 'Böckmann', 'TL-AL', 2020, 'BE',
   public.local_today() + 220, public.local_today() + 220, NULL, NULL, true),
  ('d0000000-0000-4000-8000-000000000405', 'd0000000-0000-4000-8000-000000000001', 'CJ-14-SDM', 'Dacia', 'Sandero', 2023, 'B',
   public.local_today() + 300, public.local_today() + 330, public.local_today() + 300, public.local_today() + 5, false),
  ('d0000000-0000-4000-8000-000000000406', 'd0000000-0000-4000-8000-000000000001', 'CJ-15-SDM', 'Honda', 'CB500F', 2021, 'A',
   public.local_today() + 100, public.local_today() - 3, NULL, NULL, false)
ON CONFLICT (id) DO NOTHING;

-- A series of category B (its first group comes from the series trigger) and a second group.
INSERT INTO public.series (id, school_id, name, category, start_date, end_date, theory_instructor_id)
VALUES ('d0000000-0000-4000-8000-000000000501', 'd0000000-0000-4000-8000-000000000001', 'Seria Demo B',
        'B', public.local_today() - 45, public.local_today() + 75, 'd0000000-0000-4000-8000-000000000303')
ON CONFLICT (id) DO NOTHING;
INSERT INTO public.groups (id, school_id, series_id, name, group_number, start_date, max_capacity)
SELECT 'd0000000-0000-4000-8000-000000000512', 'd0000000-0000-4000-8000-000000000001',
       'd0000000-0000-4000-8000-000000000501', 'Grupa 2', 2, public.local_today() - 10, 20
WHERE NOT EXISTS (SELECT 1 FROM public.groups WHERE series_id = 'd0000000-0000-4000-8000-000000000501' AND group_number = 2);

-- An earlier series of category B, now over, with two groups, and a series of category C.
INSERT INTO public.series (id, school_id, name, category, start_date, end_date, theory_instructor_id, status)
VALUES ('d0000000-0000-4000-8000-000000000502', 'd0000000-0000-4000-8000-000000000001', 'Seria B Primăvară',
        'B', public.local_today() - 400, public.local_today() - 250, 'd0000000-0000-4000-8000-000000000303', 'archived'),
       ('d0000000-0000-4000-8000-000000000503', 'd0000000-0000-4000-8000-000000000001', 'Seria C Toamnă',
        'C', public.local_today() - 200, public.local_today() + 40, 'd0000000-0000-4000-8000-000000000304', 'active')
ON CONFLICT (id) DO NOTHING;
INSERT INTO public.groups (id, school_id, series_id, name, group_number, start_date, max_capacity)
SELECT 'd0000000-0000-4000-8000-000000000522', 'd0000000-0000-4000-8000-000000000001',
       'd0000000-0000-4000-8000-000000000502', 'Grupa 2', 2, public.local_today() - 380, 20
WHERE NOT EXISTS (SELECT 1 FROM public.groups WHERE series_id = 'd0000000-0000-4000-8000-000000000502' AND group_number = 2);

-- Students: (id suffix, first, last, CNP, birth date, birth county, service, group number, instructor, vehicle,
-- trailer, days ago enrolled, phone, e-mail, status, series).
DROP TABLE IF EXISTS pg_temp.demo_students;
CREATE TEMP TABLE demo_students (n int, first_name text, last_name text, cnp text, birth_date date, birth_county text,
                                 category_id uuid, group_number int, instructor_id uuid, vehicle_id uuid, trailer_id uuid,
                                 days_ago int, phone text, email text, status text DEFAULT 'active',
                                 series_id uuid DEFAULT 'd0000000-0000-4000-8000-000000000501') ON COMMIT DROP;
INSERT INTO demo_students (n, first_name, last_name, cnp, birth_date, birth_county, category_id, group_number,
                           instructor_id, vehicle_id, trailer_id, days_ago, phone, email) VALUES
  (1, 'Ion', 'Popa', '5020314121012', '2002-03-14', 'Cluj', 'd0000000-0000-4000-8000-000000000101', 1,
   'd0000000-0000-4000-8000-000000000301', 'd0000000-0000-4000-8000-000000000401', NULL, 40, '+40721000001', 'ion.popa@example.ro'),
  (2, 'Maria', 'Ionescu', '6010722121029', '2001-07-22', 'Cluj', 'd0000000-0000-4000-8000-000000000101', 1,
   'd0000000-0000-4000-8000-000000000301', 'd0000000-0000-4000-8000-000000000402', NULL, 38, '+40721000002', 'maria.ionescu@example.ro'),
  (3, 'Andrei', 'Stoica', '1981103401032', '1998-11-03', 'București', 'd0000000-0000-4000-8000-000000000101', 2,
   'd0000000-0000-4000-8000-000000000301', 'd0000000-0000-4000-8000-000000000401', NULL, 9, '+40721000003', NULL),
  (4, 'Ioana', 'Marin', '2950530011049', '1995-05-30', 'Alba', 'd0000000-0000-4000-8000-000000000103', NULL,
   'd0000000-0000-4000-8000-000000000301', 'd0000000-0000-4000-8000-000000000401', 'd0000000-0000-4000-8000-000000000404',
   70, '+40721000004', 'ioana.marin@example.ro'),
  (5, 'Radu', 'Constantin', '5030109131051', '2003-01-09', 'Constanța', 'd0000000-0000-4000-8000-000000000104', NULL,
   'd0000000-0000-4000-8000-000000000302', 'd0000000-0000-4000-8000-000000000403', NULL, 100, '+40721000005', NULL),
  (6, 'Elena', 'Vlad', '6040917321060', '2004-09-17', 'Sibiu', 'd0000000-0000-4000-8000-000000000101', 2,
   'd0000000-0000-4000-8000-000000000301', 'd0000000-0000-4000-8000-000000000402', NULL, 5, '+40721000006', 'elena.vlad@example.ro'),
  (7, 'Cristian', 'Barbu', '1900211221078', '1990-02-11', 'Iași', 'd0000000-0000-4000-8000-000000000105', NULL,
   'd0000000-0000-4000-8000-000000000302', NULL, NULL, 20, '+40721000007', NULL);

-- Fifty-three more, generated the same way every time: Romanian names, a valid CNP (its
-- control digit computed below), enrolments spread evenly over the last 14 months.
\ir cnp_control.sql
INSERT INTO demo_students
SELECT g.n, g.first_name, g.last_name,
       pg_temp.cnp_with_control(
         (CASE WHEN g.male THEN (CASE WHEN extract(year FROM g.birth) < 2000 THEN '1' ELSE '5' END)
               ELSE (CASE WHEN extract(year FROM g.birth) < 2000 THEN '2' ELSE '6' END) END)
         || to_char(g.birth, 'YYMMDD') || g.county_code || lpad((100 + g.n * 7)::text, 3, '0')),
       g.birth, g.county, g.category_id,
       CASE WHEN g.series_id IS NULL THEN NULL ELSE 1 + g.n % 2 END,
       g.instructor_id, g.vehicle_id, NULL, g.days_ago,
       '+4072' || lpad((2000000 + g.n * 137)::text, 7, '0'),
       CASE WHEN g.n % 3 = 0 THEN NULL
            ELSE translate(lower(g.first_name || '.' || g.last_name), 'ăâîșțş', 'aaistss') || g.n || '@example.ro' END,
       g.status, g.series_id
  FROM (
    SELECT n, male, first_name, last_name, birth, county_code, county, days_ago,
           category_id, instructor_id, vehicle_id,
           -- Older enrolments are done; a few are waiting or paused.
           CASE WHEN days_ago > 330 THEN 'completed' WHEN n % 17 = 0 THEN 'suspended'
                WHEN days_ago < 10 AND n % 2 = 0 THEN 'pending' ELSE 'active' END AS status,
           CASE WHEN category_id = 'd0000000-0000-4000-8000-000000000101' AND days_ago > 250 THEN 'd0000000-0000-4000-8000-000000000502'::uuid
                WHEN category_id = 'd0000000-0000-4000-8000-000000000101' AND days_ago < 60 THEN 'd0000000-0000-4000-8000-000000000501'::uuid
                WHEN category_id = 'd0000000-0000-4000-8000-000000000104' THEN 'd0000000-0000-4000-8000-000000000503'::uuid
           END AS series_id
      FROM (
        SELECT n, n % 2 = 0 AS male,
               CASE WHEN n % 2 = 0
                    THEN (ARRAY['Alexandru','Bogdan','Călin','Dan','Florin','George','Horia','Iulian','Laurențiu','Marius',
                                'Nicolae','Ovidiu','Petru','Răzvan','Sorin','Ștefan','Tudor','Valentin','Victor','Ciprian',
                                'Adrian','Cosmin','Dragoș','Emil','Gabriel','Liviu','Mircea'])[1 + (n * 7) % 27]
                    ELSE (ARRAY['Ana','Bianca','Carmen','Diana','Ecaterina','Florentina','Gabriela','Iulia','Larisa','Mădălina',
                                'Natalia','Oana','Paula','Raluca','Simona','Ștefania','Teodora','Valentina','Alina','Cristina',
                                'Daniela','Irina','Lavinia','Monica','Roxana','Sorina','Ilinca'])[1 + (n * 5) % 27] END AS first_name,
               (ARRAY['Pop','Popescu','Moldovan','Mureșan','Rus','Sabău','Crișan','Bălan','Oprea','Dumitru','Toma','Stan',
                      'Lupu','Munteanu','Țurcan','Szabó','Kovács','Pușcaș','Ardelean','Cîmpean','Mărginean','Chiorean',
                      'Dragomir','Nistor','Florea','Șerban','Costea','Bârsan','Pintea','Vlaicu','Iancu'])[1 + (n * 11) % 31] AS last_name,
               make_date(1978 + (n * 13) % 28, 1 + n % 12, 1 + (n * 3) % 28) AS birth,
               (ARRAY['12','12','12','05','24','26','31','06','01','32'])[1 + n % 10] AS county_code,
               (ARRAY['Cluj','Cluj','Cluj','Bihor','Maramureș','Mureș','Sălaj','Bistrița-Năsăud','Alba','Sibiu'])[1 + n % 10] AS county,
               (n - 8) * 8 AS days_ago,
               (ARRAY['d0000000-0000-4000-8000-000000000101','d0000000-0000-4000-8000-000000000101',
                      'd0000000-0000-4000-8000-000000000101','d0000000-0000-4000-8000-000000000103',
                      'd0000000-0000-4000-8000-000000000104','d0000000-0000-4000-8000-000000000105',
                      'd0000000-0000-4000-8000-000000000101','d0000000-0000-4000-8000-000000000102'])[1 + n % 8]::uuid AS category_id,
               (ARRAY['d0000000-0000-4000-8000-000000000301','d0000000-0000-4000-8000-000000000304',
                      'd0000000-0000-4000-8000-000000000305','d0000000-0000-4000-8000-000000000301',
                      'd0000000-0000-4000-8000-000000000302','d0000000-0000-4000-8000-000000000302',
                      'd0000000-0000-4000-8000-000000000305','d0000000-0000-4000-8000-000000000304'])[1 + n % 8]::uuid AS instructor_id,
               (ARRAY['d0000000-0000-4000-8000-000000000401','d0000000-0000-4000-8000-000000000405',
                      'd0000000-0000-4000-8000-000000000402','d0000000-0000-4000-8000-000000000401',
                      'd0000000-0000-4000-8000-000000000403','d0000000-0000-4000-8000-000000000406',
                      'd0000000-0000-4000-8000-000000000405','d0000000-0000-4000-8000-000000000402'])[1 + n % 8]::uuid AS vehicle_id
          FROM generate_series(8, 60) AS n
      ) AS base
  ) AS g;

INSERT INTO public.students (id, school_id, first_name, last_name, cnp, birth_date, birth_place, birth_county,
                             address, address_number, city, county, postal_code, id_document_type, id_series,
                             id_number, id_issued_by, id_issue_date, id_expiry_date, phone, email, category_id,
                             group_id, instructor_id, professor_id, enrollment_date, enrollment_number,
                             medical_certificate_date, medical_certificate_valid_until, medical_facility,
                             criminal_record_valid_until, status, created_at, created_by, updated_by)
SELECT ('d0000000-0000-4000-8000-0000000006' || lpad(s.n::text, 2, '0'))::uuid, 'd0000000-0000-4000-8000-000000000001',
       s.first_name, s.last_name, s.cnp, s.birth_date, s.birth_county, s.birth_county,
       'Str. Horea', (10 + s.n)::text, 'Cluj-Napoca', 'Cluj', '400' || lpad((100 + s.n)::text, 3, '0'),
       'carte_identitate', 'CJ', lpad((400000 + s.n * 1111)::text, 6, '0'), 'SPCLEP Cluj-Napoca',
       public.local_today() - 1000,
       public.local_today() + CASE s.n % 15 WHEN 0 THEN -20 WHEN 7 THEN 20 ELSE 400 + (s.n * 97) % 3000 END, s.phone, s.email, s.category_id,
       g.id, s.instructor_id, 'd0000000-0000-4000-8000-000000000303', public.local_today() - s.days_ago, s.n::text,
       public.local_today() - s.days_ago, public.local_today() - s.days_ago + 365, 'Policlinica Cluj', public.local_today() - s.days_ago + 180,
       s.status, (public.local_today() - s.days_ago) + make_interval(hours => 9, mins => s.n),
       'd0000000-0000-4000-8000-000000000021', 'd0000000-0000-4000-8000-000000000021'
  FROM demo_students s
  LEFT JOIN public.groups g ON g.series_id = s.series_id AND g.group_number = s.group_number AND g.status <> 'archived'
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.student_enrollments (id, school_id, student_id, category_id, enrollment_date, enrollment_number,
                                        status, instructor_id, professor_id, vehicle_id, trailer_id, group_id, created_by)
SELECT ('d0000000-0000-4000-8000-0000000007' || lpad(s.n::text, 2, '0'))::uuid, 'd0000000-0000-4000-8000-000000000001',
       ('d0000000-0000-4000-8000-0000000006' || lpad(s.n::text, 2, '0'))::uuid, s.category_id,
       public.local_today() - s.days_ago, s.n::text, s.status, s.instructor_id, 'd0000000-0000-4000-8000-000000000303',
       s.vehicle_id, s.trailer_id, g.id, 'd0000000-0000-4000-8000-000000000021'
  FROM demo_students s
  LEFT JOIN public.groups g ON g.series_id = s.series_id AND g.group_number = s.group_number AND g.status <> 'archived'
ON CONFLICT (id) DO NOTHING;

-- Invoices from the default preset (30/35/35 %, due after 0, 30 and 60 days), one per enrolment.
INSERT INTO public.student_invoices (id, school_id, student_id, enrollment_id, invoice_number, invoice_date, base_price,
                                     discount_type, discount_value, discount_reason, total_price, payment_preset_id, created_by)
SELECT ('d0000000-0000-4000-8000-0000000008' || lpad(s.n::text, 2, '0'))::uuid, 'd0000000-0000-4000-8000-000000000001',
       ('d0000000-0000-4000-8000-0000000006' || lpad(s.n::text, 2, '0'))::uuid,
       ('d0000000-0000-4000-8000-0000000007' || lpad(s.n::text, 2, '0'))::uuid,
       'SD-' || lpad(s.n::text, 4, '0'), public.local_today() - s.days_ago, c.base_price,
       CASE WHEN s.n = 2 THEN 'percent' END, CASE WHEN s.n = 2 THEN 10 ELSE 0 END,
       CASE WHEN s.n = 2 THEN 'Student' END,
       CASE WHEN s.n = 2 THEN round(c.base_price * 0.9, 2) ELSE c.base_price END,
       'd0000000-0000-4000-8000-000000000201', 'd0000000-0000-4000-8000-000000000021'
  FROM demo_students s JOIN public.categories c ON c.id = s.category_id
ON CONFLICT (id) DO NOTHING;

INSERT INTO public.payment_schedule (id, school_id, student_invoice_id, installment_number, amount, due_date, status)
SELECT ('d0000000-0000-4000-8000-00000000' || lpad((900 + s.n * 10 + k.number)::text, 4, '0'))::uuid,
       'd0000000-0000-4000-8000-000000000001', i.id, k.number,
       CASE WHEN k.number < 3 THEN round(i.total_price * k.percent / 100, 2)
            ELSE i.total_price - round(i.total_price * 0.30, 2) - round(i.total_price * 0.35, 2) END,
       i.invoice_date + k.due_days, 'pending'
  FROM demo_students s
  JOIN public.student_invoices i ON i.id = ('d0000000-0000-4000-8000-0000000008' || lpad(s.n::text, 2, '0'))::uuid
  CROSS JOIN (VALUES (1, 30, 0), (2, 35, 30), (3, 35, 60)) AS k (number, percent, due_days)
ON CONFLICT (id) DO NOTHING;

-- Payments go through the procedure, as the administrator, so that
-- instalments, allocations and statuses agree. A payment already loaded is
-- recognised by what it is, never by its date: the dates are counted back from
-- the day of loading, so a second load on a later day would record it again.
SELECT set_config('request.jwt.claims',
                  json_build_object('sub', (SELECT auth_id FROM public.users WHERE id = 'd0000000-0000-4000-8000-000000000021'),
                                    'role', 'authenticated')::text, true);
DO $$
DECLARE
  p record;
BEGIN
  FOR p IN SELECT * FROM (VALUES
      (1, 840.00, 'cash', 'CH-0001', 38), (1, 500.00, 'card', 'CH-0002', 8),
      (2, 756.00, 'transfer', NULL, 37),
      (4, 450.00, 'cash', 'CH-0003', 65), (4, 525.00, 'cash', 'CH-0004', 35), (4, 525.00, 'card', 'CH-0005', 5),
      (5, 1260.00, 'transfer', NULL, 95), (5, 700.00, 'cash', 'CH-0006', 50),
      (7, 660.00, 'cash', 'CH-0007', 18)
    ) AS v (n, amount, method, receipt, days_ago)
  LOOP
    IF NOT EXISTS (SELECT 1 FROM public.payments
                    WHERE student_invoice_id = ('d0000000-0000-4000-8000-0000000008' || lpad(p.n::text, 2, '0'))::uuid
                      AND amount = p.amount AND payment_method = p.method
                      AND receipt_number IS NOT DISTINCT FROM p.receipt) THEN
      PERFORM public.record_payment('d0000000-0000-4000-8000-000000000001',
                                    ('d0000000-0000-4000-8000-0000000008' || lpad(p.n::text, 2, '0'))::uuid,
                                    p.amount, public.local_today() - p.days_ago, p.method, p.receipt, NULL, NULL);
    END IF;
  END LOOP;
END
$$;
-- The generated students pay in four ways, so that every instalment state shows: the
-- whole invoice at once (paid), the first instalment and half the second (partly paid),
-- nothing (due, or overdue once past), and the first instalment only. Invoices older
-- than five months are mostly paid in full; a few stay overdue.
DO $$
DECLARE
  s record;
  inv public.student_invoices;
  first_amount numeric;
  second_amount numeric;
  method text;
BEGIN
  FOR s IN SELECT * FROM demo_students WHERE n >= 8 ORDER BY n LOOP
    SELECT * INTO inv FROM public.student_invoices
     WHERE id = ('d0000000-0000-4000-8000-0000000008' || lpad(s.n::text, 2, '0'))::uuid;
    CONTINUE WHEN NOT FOUND OR EXISTS (SELECT 1 FROM public.payments WHERE student_invoice_id = inv.id);
    SELECT amount INTO first_amount FROM public.payment_schedule WHERE student_invoice_id = inv.id AND installment_number = 1;
    SELECT amount INTO second_amount FROM public.payment_schedule WHERE student_invoice_id = inv.id AND installment_number = 2;
    method := (ARRAY['cash', 'card', 'transfer', 'cash'])[1 + s.n % 4];
    IF s.status = 'completed' OR s.n % 4 = 0 OR (s.days_ago > 150 AND s.n % 8 NOT IN (2, 5)) THEN
      PERFORM public.record_payment(inv.school_id, inv.id, inv.total_price, inv.invoice_date, method,
                                    'CH-' || lpad((100 + s.n)::text, 4, '0'), NULL, NULL);
    ELSIF s.n % 4 = 1 THEN
      PERFORM public.record_payment(inv.school_id, inv.id, first_amount + round(second_amount / 2, 2), inv.invoice_date, method,
                                    'CH-' || lpad((100 + s.n)::text, 4, '0'), 'Avans și jumătate din rata 1', NULL);
    ELSIF s.n % 4 = 3 THEN
      PERFORM public.record_payment(inv.school_id, inv.id, first_amount, inv.invoice_date, method,
                                    CASE WHEN method = 'transfer' THEN NULL ELSE 'CH-' || lpad((100 + s.n)::text, 4, '0') END,
                                    NULL, NULL);
    END IF;
  END LOOP;
END
$$;
-- One enrolment withdrawn: its unpaid instalments are cancelled.
DO $$
BEGIN
  IF (SELECT status FROM public.student_enrollments WHERE id = 'd0000000-0000-4000-8000-000000000719') <> 'withdrawn' THEN
    PERFORM public.withdraw_enrollment('d0000000-0000-4000-8000-000000000719', public.local_today() - 20, 'S-a mutat în alt oraș');
    UPDATE public.students SET status = 'withdrawn' WHERE id = 'd0000000-0000-4000-8000-000000000619';
  END IF;
END
$$;
-- One payment recorded by mistake and voided, so the history shows a void.
DO $$
DECLARE
  answer jsonb;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM public.payments
                  WHERE school_id = 'd0000000-0000-4000-8000-000000000001' AND receipt_number = 'CH-0008') THEN
    answer := public.record_payment('d0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000803',
                                    100, public.local_today() - 3, 'cash', 'CH-0008', 'Introdusă din greșeală', NULL);
    PERFORM public.void_payment((answer ->> 'payment_id')::uuid, 'Suma greșită');
  END IF;
END
$$;
SELECT public.refresh_payment_schedule_statuses('d0000000-0000-4000-8000-000000000001');

-- Invoice numbers continue after the seeded ones.
UPDATE public.schools
   SET settings = jsonb_set(settings, '{invoice_settings,next_invoice_number}',
                            to_jsonb(greatest(coalesce((settings -> 'invoice_settings' ->> 'next_invoice_number')::int, 1), 61)))
 WHERE id = 'd0000000-0000-4000-8000-000000000001';

-- A few lessons for the reports.
INSERT INTO public.lessons (id, school_id, student_id, enrollment_id, lesson_type, lesson_date, duration_hours, status)
SELECT ('d0000000-0000-4000-8000-00000000' || lpad((1100 + s.n * 10 + l.k)::text, 4, '0'))::uuid,
       'd0000000-0000-4000-8000-000000000001',
       ('d0000000-0000-4000-8000-0000000006' || lpad(s.n::text, 2, '0'))::uuid,
       ('d0000000-0000-4000-8000-0000000007' || lpad(s.n::text, 2, '0'))::uuid,
       l.lesson_type, public.local_today() - l.k * 3, l.hours, 'completed'
  FROM demo_students s
  CROSS JOIN (VALUES (1, 'theory', 2.0), (2, 'theory', 2.0), (3, 'practical', 1.5), (4, 'practical', 1.5)) AS l (k, lesson_type, hours)
 WHERE s.days_ago > 15
ON CONFLICT (id) DO NOTHING;

SELECT set_config('request.jwt.claims', '', true);
\o
