// The REST and RPC operations the web interface relies on, through the real
// supabase-js client, against real tables with row-level security.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { registerSchool, adminDb, waitForFunction } from './helpers.mjs';

let school, db, categoryB, categoryC, instructorA, instructorP;

before(async () => {
  school = await registerSchool('rest');
  const sb = school.sb;
  const { data: cats, error } = await sb.from('categories')
    .insert([{ school_id: school.schoolId, code: 'B', name: 'Categoria B', base_price: 2500 },
             { school_id: school.schoolId, code: 'C', name: 'Categoria C', base_price: 4000 }])
    .select();
  assert.ifError(error);
  [categoryB, categoryC] = cats;
  const { data: staff, error: staffError } = await sb.from('instructors')
    .insert([{ school_id: school.schoolId, first_name: 'Andrei', last_name: 'Instructor', is_professor: false, is_instructor: true },
             { school_id: school.schoolId, first_name: 'Paul', last_name: 'Profesor', is_professor: true, is_instructor: false }])
    .select();
  assert.ifError(staffError);
  [instructorA, instructorP] = staff;
  const students = ['Ana', 'Bogdan', 'Cristina', 'Dan', 'Elena'].map((first_name, i) => ({
    school_id: school.schoolId, first_name, last_name: i % 2 ? 'Popescu' : 'Ionescu, Maria',
    city: i === 4 ? null : 'Brașov', instructor_id: instructorA.id, professor_id: instructorP.id,
  }));
  const { data: rows, error: studentError } = await sb.from('students').insert(students).select('id, first_name');
  assert.ifError(studentError);
  const byName = Object.fromEntries(rows.map((r) => [r.first_name, r.id]));
  const { error: enrolError } = await sb.from('student_enrollments').insert([
    { school_id: school.schoolId, student_id: byName.Ana, category_id: categoryB.id },
    { school_id: school.schoolId, student_id: byName.Ana, category_id: categoryC.id },
    { school_id: school.schoolId, student_id: byName.Bogdan, category_id: categoryB.id },
  ]);
  assert.ifError(enrolError);

  db = await adminDb();
  await db.query(`
    CREATE OR REPLACE FUNCTION public.gw_test_numbers(n integer) RETURNS SETOF integer
      LANGUAGE sql AS $$ SELECT generate_series(1, n) $$;
    CREATE OR REPLACE FUNCTION public.gw_test_student_names(p_school uuid)
      RETURNS TABLE (first_name text, last_name text) LANGUAGE sql STABLE AS
      $$ SELECT first_name, last_name FROM public.students WHERE school_id = p_school ORDER BY first_name $$;
    CREATE OR REPLACE FUNCTION public.gw_test_one_school(p_id uuid) RETURNS public.schools
      LANGUAGE sql STABLE AS $$ SELECT * FROM public.schools WHERE id = p_id $$;
    CREATE OR REPLACE FUNCTION public.gw_test_value(p_kind text) RETURNS json LANGUAGE sql IMMUTABLE AS $$
      SELECT CASE p_kind WHEN 'object' THEN '{"name" : "Ana \\"Mare\\"",  "rows": [1, 2.50, null]}'::json
                         WHEN 'null' THEN 'null'::json END $$;
    CREATE OR REPLACE FUNCTION public.gw_test_binary_value() RETURNS jsonb LANGUAGE sql IMMUTABLE AS $$
      SELECT '{"b": [true, "ș"], "a": 1}'::jsonb $$;
    CREATE OR REPLACE FUNCTION public.gw_test_text_value() RETURNS text LANGUAGE sql IMMUTABLE AS $$
      SELECT 'a "quoted" line' || chr(10) $$;
    CREATE TABLE IF NOT EXISTS public.gw_test_notes (id serial PRIMARY KEY, body text NOT NULL);
    GRANT SELECT, INSERT, UPDATE, DELETE ON public.gw_test_notes TO authenticated;
    GRANT USAGE ON SEQUENCE public.gw_test_notes_id_seq TO authenticated;
    GRANT EXECUTE ON FUNCTION public.gw_test_numbers(integer), public.gw_test_student_names(uuid),
      public.gw_test_one_school(uuid), public.gw_test_value(text), public.gw_test_binary_value(),
      public.gw_test_text_value() TO authenticated;`);
  await waitForFunction(school.sb, 'gw_test_numbers', { n: 1 });
});

after(async () => {
  await db.query('DROP TABLE IF EXISTS public.gw_test_notes');
  await db.query(`DROP FUNCTION IF EXISTS public.gw_test_numbers(integer), public.gw_test_student_names(uuid),
    public.gw_test_one_school(uuid), public.gw_test_value(text), public.gw_test_binary_value(), public.gw_test_text_value()`);
  await db.end();
});

test('select with a column list, aliases and a cast', async () => {
  const { data, error } = await school.sb.from('students').select('id, prenume:first_name, city::text')
    .eq('first_name', 'Ana');
  assert.ifError(error);
  assert.deepEqual(Object.keys(data[0]).sort(), ['city', 'id', 'prenume']);
  assert.equal(data[0].prenume, 'Ana');
});

test('embedding to-one, to-many, inner and by foreign-key hint', async () => {
  const sb = school.sb;
  let { data, error } = await sb.from('students')
    .select('first_name, instructor:instructors!students_instructor_id_fkey(first_name), professor:instructors!professor_id(first_name), student_enrollments(category:categories(code))')
    .eq('first_name', 'Ana').single();
  assert.ifError(error);
  assert.equal(data.instructor.first_name, 'Andrei');
  assert.equal(data.professor.first_name, 'Paul');
  assert.deepEqual(data.student_enrollments.map((e) => e.category.code).sort(), ['B', 'C']);

  // Two foreign keys to instructors: without a hint the embedding is ambiguous.
  ({ error } = await sb.from('students').select('first_name, instructors(first_name)'));
  assert.equal(error.code, 'PGRST201');

  // An inner embedding drops parents without a match; a filter on it narrows the parents.
  ({ data, error } = await sb.from('students').select('first_name, student_enrollments!inner(id)').order('first_name'));
  assert.ifError(error);
  assert.deepEqual(data.map((s) => s.first_name), ['Ana', 'Bogdan']);
  ({ data, error } = await sb.from('student_enrollments')
    .select('id, student:students!inner(first_name), category:categories!inner(code)')
    .eq('category.code', 'C'));
  assert.ifError(error);
  assert.deepEqual(data.map((e) => e.student.first_name), ['Ana']);

  // A filter on a plain embedding only narrows the embedded rows.
  ({ data, error } = await sb.from('categories').select('code, student_enrollments(id)')
    .eq('student_enrollments.student_id', '00000000-0000-0000-0000-000000000000').order('code'));
  assert.ifError(error);
  assert.deepEqual(data.map((c) => [c.code, c.student_enrollments.length]), [['B', 0], ['C', 0]]);

  ({ error } = await sb.from('students').select('first_name, nothing_here(id)'));
  assert.equal(error.code, 'PGRST200');
});

test('filters: eq, neq, is, in, comparisons, ilike and or-groups with quoted values', async () => {
  const sb = school.sb;
  const names = async (q) => {
    const { data, error } = await q.order('first_name');
    assert.ifError(error);
    return data.map((s) => s.first_name);
  };
  const students = () => sb.from('students').select('first_name');
  const cases = [
    [students().eq('last_name', 'Popescu'), ['Bogdan', 'Dan']],
    [students().neq('last_name', 'Popescu'), ['Ana', 'Cristina', 'Elena']],
    [students().is('city', null), ['Elena']],
    [students().not('city', 'is', null), ['Ana', 'Bogdan', 'Cristina', 'Dan']],
    [students().in('first_name', ['Ana', 'Dan', 'Zoe']), ['Ana', 'Dan']],
    [students().gte('first_name', 'C').lte('first_name', 'D'), ['Cristina']],
    [students().gt('first_name', 'Dan').lt('first_name', 'Z'), ['Elena']],
    [students().ilike('first_name', '%RIST%'), ['Cristina']],
    [students().or('first_name.ilike.%an%,last_name.eq."Ionescu, Maria"'), ['Ana', 'Bogdan', 'Cristina', 'Dan', 'Elena']],
    [students().or('first_name.ilike.%an%,last_name.eq.Popescu').neq('first_name', 'Dan'), ['Ana', 'Bogdan']],
    [students().or('and(last_name.eq.Popescu,first_name.eq.Dan),first_name.eq.Ana'), ['Ana', 'Dan']],
    [students().in('last_name', ['Ionescu, Maria']), ['Ana', 'Cristina', 'Elena']],
  ];
  for (const [query, expected] of cases) assert.deepEqual(await names(query), expected);
});

test('order with direction and nulls, limit, range and exact counts', async () => {
  const sb = school.sb;
  let { data, error } = await sb.from('students').select('first_name, city')
    .order('city', { ascending: false, nullsFirst: true }).order('first_name').limit(2);
  assert.ifError(error);
  assert.deepEqual(data.map((s) => s.first_name), ['Elena', 'Ana']);

  ({ data, error } = await sb.from('students').select('first_name').order('first_name').range(1, 2));
  assert.ifError(error);
  assert.deepEqual(data.map((s) => s.first_name), ['Bogdan', 'Cristina']);

  const head = await sb.from('students').select('*', { count: 'exact', head: true }).eq('last_name', 'Popescu');
  assert.ifError(head.error);
  assert.equal(head.count, 2);
  assert.equal(head.data, null);

  const page = await sb.from('students').select('id', { count: 'exact' }).order('id').range(0, 1);
  assert.equal(page.count, 5);
  assert.equal(page.data.length, 2);
});

test('exactly one row, or at most one', async () => {
  const sb = school.sb;
  let { data, error } = await sb.from('students').select('first_name').eq('first_name', 'Nobody').single();
  assert.equal(error.code, 'PGRST116');
  assert.equal(data, null);
  ({ error } = await sb.from('students').select('first_name').eq('last_name', 'Popescu').single());
  assert.equal(error.code, 'PGRST116');
  ({ data, error } = await sb.from('students').select('first_name').eq('first_name', 'Nobody').maybeSingle());
  assert.ifError(error);
  assert.equal(data, null);
  ({ data, error } = await sb.from('students').select('first_name').eq('first_name', 'Dan').maybeSingle());
  assert.ifError(error);
  assert.equal(data.first_name, 'Dan');
});

test('insert, update by filter and delete, answering the written rows when asked', async () => {
  const sb = school.sb;
  const { data: created, error } = await sb.from('vehicles')
    .insert({ school_id: school.schoolId, registration_number: 'BV-01-ABC', make: 'Dacia', model: 'Logan' })
    .select('id, registration_number').single();
  assert.ifError(error, JSON.stringify(error));
  assert.equal(created.registration_number, 'BV-01-ABC');

  let res = await sb.from('vehicles').update({ model: 'Sandero' }).eq('id', created.id).select().single();
  assert.ifError(res.error);
  assert.equal(res.data.model, 'Sandero');

  // An update that matches nothing is no error.
  res = await sb.from('vehicles').update({ model: 'X' }).eq('id', '00000000-0000-0000-0000-000000000000').select();
  assert.ifError(res.error);
  assert.deepEqual(res.data, []);
  res = await sb.from('vehicles').update({ model: 'X' }).eq('id', '00000000-0000-0000-0000-000000000000');
  assert.ifError(res.error);
  assert.equal(res.status, 204);

  // .single() on an update of several rows is refused and changes nothing.
  res = await sb.from('students').update({ notes: 'touched' }).eq('last_name', 'Popescu').select().single();
  assert.equal(res.error.code, 'PGRST116');
  const { data: untouched } = await sb.from('students').select('notes').eq('last_name', 'Popescu');
  assert.deepEqual(untouched.map((s) => s.notes), [null, null]);

  // Bulk insert from an array, then delete by filter answering the removed rows.
  res = await sb.from('gw_test_notes').insert([{ body: 'a' }, { body: 'b' }, { body: 'c' }]).select('body');
  assert.deepEqual(res.data.map((n) => n.body), ['a', 'b', 'c']);
  res = await sb.from('gw_test_notes').delete().in('body', ['a', 'c']).select('body');
  assert.ifError(res.error);
  assert.deepEqual(res.data.map((n) => n.body).sort(), ['a', 'c']);
  res = await sb.from('gw_test_notes').delete().eq('body', 'b');
  assert.equal(res.status, 204);
  res = await sb.from('gw_test_notes').select('body');
  assert.deepEqual(res.data, []);

  // Rows of a bulk insert that leave a column out get its default when asked.
  res = await sb.from('instructors').insert([
    { school_id: school.schoolId, first_name: 'Ion', last_name: 'Unu' },
    { school_id: school.schoolId, first_name: 'Vasile', last_name: 'Doi', is_professor: true },
  ], { defaultToNull: false }).select('first_name, is_instructor, is_professor');
  assert.ifError(res.error);
  assert.deepEqual(res.data, [{ first_name: 'Ion', is_instructor: true, is_professor: false },
                              { first_name: 'Vasile', is_instructor: true, is_professor: true }]);

  // Unknown columns are named in the error.
  res = await sb.from('vehicles').insert({ school_id: school.schoolId, no_such_column: 1 });
  assert.equal(res.error.code, 'PGRST204');
  res = await sb.from('vehicles').select('no_such_column');
  assert.equal(res.error.code, '42703');
});

test('database errors pass their SQLSTATE through', async () => {
  const sb = school.sb;
  let { error } = await sb.from('categories').insert({ school_id: school.schoolId, code: 'not-a-code' });
  assert.equal(error.code, '23514');
  ({ error } = await sb.from('student_enrollments').insert({
    school_id: school.schoolId, student_id: '00000000-0000-0000-0000-000000000000', category_id: categoryB.id }));
  assert.ok(['23503', '42501', 'P0001'].includes(error.code), error.code);
  ({ error } = await sb.from('students').select('id').eq('id', 'not-a-uuid'));
  assert.equal(error.code, '22P02');
});

test('remote procedures answer a value, a row or rows', async () => {
  const sb = school.sb;
  let { data, error } = await sb.rpc('gw_test_numbers', { n: 3 });
  assert.ifError(error);
  assert.deepEqual(data, [1, 2, 3]);

  ({ data, error } = await sb.rpc('gw_test_student_names', { p_school: school.schoolId })
    .eq('last_name', 'Popescu'));
  assert.ifError(error);
  assert.deepEqual(data, [{ first_name: 'Bogdan', last_name: 'Popescu' }, { first_name: 'Dan', last_name: 'Popescu' }]);

  ({ data, error } = await sb.rpc('gw_test_one_school', { p_id: school.schoolId }));
  assert.ifError(error);
  assert.equal(data.id, school.schoolId);

  ({ data, error } = await sb.rpc('is_licence_code', { p_code: 'BE' }));
  assert.ifError(error);
  assert.equal(data, true);

  // A json or jsonb value is answered as the JSON it holds, a text as a JSON string, SQL's NULL as null.
  for (const [name, args, expected] of [
    ['gw_test_value', { p_kind: 'object' }, { name: 'Ana "Mare"', rows: [1, 2.5, null] }],
    ['gw_test_value', { p_kind: 'null' }, null],
    ['gw_test_value', { p_kind: 'none' }, null],
    ['gw_test_binary_value', {}, { a: 1, b: [true, 'ș'] }],
    ['gw_test_text_value', {}, 'a "quoted" line\n'],
  ]) {
    ({ data, error } = await sb.rpc(name, args));
    assert.ifError(error);
    assert.deepEqual(data, expected, `${name}(${JSON.stringify(args)})`);
  }

  ({ error } = await sb.rpc('no_such_function', { a: 1 }));
  assert.equal(error.code, 'PGRST202');
  ({ error } = await sb.rpc('gw_test_numbers', { wrong_name: 1 }));
  assert.equal(error.code, 'PGRST202');
});

test('the native PATCH of the school row answers the changed rows', async () => {
  const { data: { session } } = await school.sb.auth.getSession();
  const patch = (id, token) => fetch(`${process.env.BACKEND_URL}/rest/v1/schools?id=eq.${encodeURIComponent(id)}`, {
    method: 'PATCH',
    headers: { apikey: process.env.BACKEND_ANON_KEY, Authorization: `Bearer ${token}`,
               'Content-Type': 'application/json', Prefer: 'return=representation' },
    body: JSON.stringify({ current_app_version: '2.4.3', last_update_check: new Date().toISOString() }),
  });
  let res = await patch(school.schoolId, session.access_token);
  assert.equal(res.status, 200);
  const rows = await res.json();
  assert.equal(rows.length, 1);
  assert.equal(rows[0].current_app_version, '2.4.3');

  res = await patch('00000000-0000-0000-0000-000000000000', session.access_token);
  assert.deepEqual(await res.json(), []);

  const [head, , sig] = session.access_token.split('.');
  const expired = Buffer.from(JSON.stringify({ role: 'authenticated', sub: school.authId, exp: 1 })).toString('base64url');
  res = await patch(school.schoolId, `${head}.${expired}.${sig}`);
  assert.equal(res.status, 401);
});

test('a read asked again after the schema changed follows the new schema', async () => {
  await db.query(`
    DROP TABLE IF EXISTS public.gw_test_pets, public.gw_test_owners;
    CREATE TABLE public.gw_test_owners (id integer PRIMARY KEY, name text NOT NULL);
    CREATE TABLE public.gw_test_pets (id integer PRIMARY KEY, first_owner integer, second_owner integer,
      CONSTRAINT gw_test_pets_owner FOREIGN KEY (first_owner) REFERENCES public.gw_test_owners (id));
    GRANT SELECT ON public.gw_test_owners, public.gw_test_pets TO authenticated;
    INSERT INTO public.gw_test_owners VALUES (1, 'Ana'), (2, 'Dan');
    INSERT INTO public.gw_test_pets VALUES (1, 1, 2);`);
  const sb = school.sb;
  // The same request each time, and one asked only once per try, which
  // shows when the gateway has taken in a change.
  const read = () => sb.from('gw_test_pets').select('id, gw_test_owners(name)');
  const fresh = (i) => sb.from('gw_test_pets').select('id, gw_test_owners(name)').gt('id', -i - 1);
  const ownerOnceSeen = async (name) => {
    for (let i = 0; i < 100; i++) {
      const { data, error } = await fresh(i);
      if (!error && data[0]?.gw_test_owners?.name === name) return;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`the gateway never joined the owner ${name}`);
  };
  try {
    await ownerOnceSeen('Ana');
    for (let i = 0; i < 2; i++) {
      const { data, error } = await read();
      assert.ifError(error);
      assert.deepEqual(data, [{ id: 1, gw_test_owners: { name: 'Ana' } }]);
    }
    // The relationship now goes through the other column: an answer planned
    // on the old schema would still name the first owner.
    await db.query(`ALTER TABLE public.gw_test_pets DROP CONSTRAINT gw_test_pets_owner,
      ADD CONSTRAINT gw_test_pets_owner FOREIGN KEY (second_owner) REFERENCES public.gw_test_owners (id)`);
    await ownerOnceSeen('Dan');
    const { data, error } = await read();
    assert.ifError(error);
    assert.deepEqual(data, [{ id: 1, gw_test_owners: { name: 'Dan' } }]);
  } finally {
    await db.query('DROP TABLE IF EXISTS public.gw_test_pets, public.gw_test_owners');
  }
});
