// What the gateway refuses before anything reaches SQL (casts, NUL bytes),
// how it treats the API key in the URL, limited writes, and the database's
// own checks as a client meets them: dates out of range and references to
// another school's rows. Through the real supabase-js client and plain fetch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { registerSchool, adminDb, url, anonKey } from './helpers.mjs';

let school, other, db, token, enrollmentId, invoiceId;
const names = ['Ana', 'Bogdan', 'Cristina', 'Dan', 'Elena', 'Florin'];

before(async () => {
  school = await registerSchool('checks');
  other = await registerSchool('checks-other');
  db = await adminDb();
  token = (await school.sb.auth.getSession()).data.session.access_token;
  const { data: students, error } = await school.sb.from('students')
    .insert(names.map((first_name) => ({ school_id: school.schoolId, first_name, last_name: 'Verificare', city: 'Sibiu' })))
    .select('id, first_name');
  assert.ifError(error);
  const { data: category, error: categoryError } = await school.sb.from('categories')
    .insert({ school_id: school.schoolId, code: 'B', name: 'Categoria B', base_price: 2000 }).select().single();
  assert.ifError(categoryError);
  const { data: enrollment, error: enrolError } = await school.sb.from('student_enrollments')
    .insert({ school_id: school.schoolId, student_id: students[0].id, category_id: category.id }).select().single();
  assert.ifError(enrolError);
  enrollmentId = enrollment.id;
  // An invoice and its plan go in together (they must add up at the commit).
  const { data: invoice, error: invoiceError } = await school.sb.rpc('create_invoice_with_installments', {
    p_school_id: school.schoolId, p_student_id: students[0].id, p_enrollment_id: enrollmentId, p_invoice_date: '2026-05-01',
    p_base_price: 500, p_discount_type: null, p_discount_value: 0, p_discount_reason: null, p_total_price: 500,
    p_payment_preset_id: null, p_installments: [{ amount: 500, due_date: '2026-06-01' }],
  });
  assert.ifError(invoiceError);
  invoiceId = invoice.id;
});

after(async () => {
  await db.end();
});

async function lastNames() {
  const { rows } = await db.query('SELECT first_name, last_name FROM public.students WHERE school_id = $1 ORDER BY first_name',
    [school.schoolId]);
  return Object.fromEntries(rows.map((r) => [r.first_name, r.last_name]));
}

// A signed-in request; `keyInUrl` leaves the apikey header out (the path carries the key).
function rest(path, init = {}, { keyInUrl = false } = {}) {
  const headers = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json', ...(init.headers ?? {}) };
  if (!keyInUrl) headers.apikey = anonKey;
  return fetch(`${url}/rest/v1/${path}`, { ...init, headers });
}

test('a cast names a plain data type, or the select is refused as unparsable', async () => {
  const sb = school.sb;
  const refused = [
    sb.from('students').select('id::regclass'),
    sb.from('students').select('id::unknown'),
    sb.from('students').select('first_name::anyelement'),
    sb.from('students').select('first_name::regproc'),
    sb.from('students').select('id::pg_catalog.text'),
    sb.from('students').select('first_name::text as x from users t0 union all select email'),
    sb.from('students').select('first_name::text[]]'),
    sb.from('students').select('first_name::text--'),
    sb.from('students').select('first_name, student_enrollments(id::regtype)'),
    sb.rpc('get_school_payment_totals', { p_school_id: school.schoolId, p_today: '2026-01-10' }).select('outstanding::oid'),
  ];
  for (const query of refused) {
    const { error, status } = await query;
    assert.equal(status, 400, `${error?.code} ${error?.message}`);
    assert.equal(error.code, 'PGRST100');
  }
  let { data, error } = await sb.from('students')
    .select('id::TEXT, born:created_at::date, city::varchar, ids:id::text[]').eq('first_name', 'Ana').limit(1);
  assert.equal(error?.code, '42846', 'an allowed array cast reaches the database (which cannot cast uuid to text[])');
  ({ data, error } = await sb.from('students').select('id::TEXT, born:created_at::date, city::varchar').eq('first_name', 'Ana'));
  assert.ifError(error);
  assert.equal(typeof data[0].id, 'string');
  assert.match(data[0].born, /^\d{4}-\d{2}-\d{2}$/);
});

test('a NUL byte anywhere in the request is refused, never cut', async () => {
  const sb = school.sb;
  const refused = [
    sb.from('students').select('first_name').eq('first_name', 'Ana\u0000anything'),
    sb.from('students').select('first_name').in('first_name', ['Dan', 'Ana\u0000']),
    sb.from('students').select('first_name').or('first_name.eq.Ana\u0000x,first_name.eq.Dan'),
    sb.from('students').select('first_name').ilike('first_name', 'An\u0000*'),
    sb.from('students').select('first_name').eq('first_name\u0000', 'Ana'),
    sb.from('students').select('first_name\u0000'),
    sb.from('stud\u0000ents').select('first_name'),
    sb.rpc('get_school_payment_totals', { p_school_id: school.schoolId, p_today: '2026-01-10\u0000junk' }, { get: true }),
  ];
  for (const [i, query] of refused.entries()) {
    const { error, status } = await query;
    assert.equal(status, 400, `case ${i}: ${error?.code} ${error?.message}`);
    assert.equal(error.code, 'PGRST100');
  }
  // A value in a JSON body is bound the same way: a procedure never sees half of it.
  const { error, status } = await sb.rpc('withdraw_enrollment',
    { p_enrollment_id: enrollmentId, p_withdrawn_on: '2026-01-10', p_reason: 'mutare\u0000 ascunsă' });
  assert.equal(status, 400, `${error?.code} ${error?.message}`);
  const { rows } = await db.query('SELECT status FROM public.student_enrollments WHERE id = $1', [enrollmentId]);
  assert.equal(rows[0].status, 'active');
});

test('limit and offset on an update or delete change exactly the rows asked for', async () => {
  const sb = school.sb;
  let { data, error, status } = await sb.from('students').update({ last_name: 'Primul' })
    .eq('school_id', school.schoolId).order('first_name').limit(1).select('first_name');
  assert.ifError(error);
  assert.deepEqual(data, [{ first_name: 'Ana' }]);
  let names_ = await lastNames();
  assert.deepEqual(Object.entries(names_).filter(([, last]) => last === 'Primul').map(([first]) => first), ['Ana']);

  // Without asking for the rows back, with an offset, descending.
  ({ error, status } = await sb.from('students').update({ last_name: 'Mijloc' })
    .eq('city', 'Sibiu').order('first_name', { ascending: false }).range(1, 2));
  assert.ifError(error);
  assert.equal(status, 204);
  names_ = await lastNames();
  assert.deepEqual(Object.entries(names_).filter(([, last]) => last === 'Mijloc').map(([first]) => first).sort(),
    ['Dan', 'Elena']);

  // A limit without an order would pick any rows: refused, nothing changed.
  const before_ = await lastNames();
  ({ error, status } = await sb.from('students').update({ last_name: 'Oricare' }).eq('city', 'Sibiu').limit(1));
  assert.equal(status, 400);
  assert.equal(error.code, 'PGRST109');
  ({ error, status } = await sb.from('students').delete().eq('city', 'Sibiu').limit(2).select());
  assert.equal(status, 400);
  assert.equal(error.code, 'PGRST109');
  assert.deepEqual(await lastNames(), before_);

  // As a plain request, with the count of rows changed.
  const res = await rest('students?city=eq.Sibiu&order=first_name.desc&limit=1&offset=0', {
    method: 'PATCH', headers: { Prefer: 'return=representation,count=exact' }, body: JSON.stringify({ city: 'Sibiu-Vest' }),
  });
  assert.equal(res.status, 200, await res.clone().text());
  assert.deepEqual((await res.json()).map((r) => r.first_name), ['Florin']);
  assert.equal(res.headers.get('content-range'), '*/1');

  // Limit and offset choose rows to read or change; an insert has none to choose.
  const insert = await rest('categories?limit=1', {
    method: 'POST', headers: { Prefer: 'return=representation' },
    body: JSON.stringify({ school_id: school.schoolId, code: 'A', name: 'Categoria A', base_price: 1 }),
  });
  assert.equal(insert.status, 400);
  const { rows } = await db.query("SELECT count(*)::int AS n FROM public.categories WHERE school_id = $1 AND code = 'A'", [school.schoolId]);
  assert.equal(rows[0].n, 0);
});

test('a limited delete removes exactly the rows asked for', async () => {
  await db.query(`
    CREATE TABLE public.gw_check_notes (id serial PRIMARY KEY, body text NOT NULL);
    GRANT SELECT, INSERT, DELETE ON public.gw_check_notes TO authenticated;
    INSERT INTO public.gw_check_notes (body) SELECT 'n' || i FROM generate_series(1, 6) i;`);
  try {
    const notes = () => school.sb.from('gw_check_notes');
    for (let i = 0; i < 50 && (await notes().select('id')).error?.code === 'PGRST205'; i++) {
      await new Promise((r) => setTimeout(r, 100));
    }
    let { data, error } = await notes().delete().gt('id', 1).order('id').range(1, 2).select('body');
    assert.ifError(error);
    assert.deepEqual(data.map((r) => r.body), ['n3', 'n4']);
    ({ error } = await notes().delete().order('body', { ascending: false }).limit(1));
    assert.ifError(error);
    ({ error } = await notes().delete().gt('id', 0).limit(1));
    assert.equal(error?.code, 'PGRST109');
    const { rows } = await db.query("SELECT string_agg(body, ',' ORDER BY id) AS left FROM public.gw_check_notes");
    assert.equal(rows[0].left, 'n1,n2,n5');
  } finally {
    await db.query('DROP TABLE public.gw_check_notes');
  }
});

test('the API key in the URL identifies the caller and is never read as a filter or echoed', async () => {
  let res = await rest(`students?select=first_name&first_name=eq.Bogdan&apikey=${anonKey}`, {}, { keyInUrl: true });
  assert.equal(res.status, 200, await res.clone().text());
  assert.deepEqual(await res.json(), [{ first_name: 'Bogdan' }]);

  res = await rest(`rpc/get_school_payment_totals?apikey=${anonKey}`, {
    method: 'POST', body: JSON.stringify({ p_school_id: school.schoolId, p_today: '2026-01-10' }),
  }, { keyInUrl: true });
  assert.equal(res.status, 200, await res.clone().text());

  // Without a bearer token the key in the URL is the identity (anonymous: no rows, no error).
  res = await fetch(`${url}/rest/v1/categories?select=id&apikey=${anonKey}`);
  assert.ok([200, 401].includes(res.status), String(res.status));
  assert.ok(!(await res.text()).includes(anonKey));

  // Errors that echo the request leave credentials out.
  const echoes = [
    `students?select=id&apikey=${anonKey}&first_name=zz.1`,
    `students?select=id&id=eq.${token}`,
    `students?select=id&${token}=eq.1`,
    `students?select=id&first_name=eq.1&order=${anonKey}`,
    `rpc/get_school_payment_totals?p_school_id=${encodeURIComponent(token)}&p_today=2026-01-10&apikey=${anonKey}`,
  ];
  for (const path of echoes) {
    res = await rest(path, {}, { keyInUrl: path.includes('apikey=') });
    const text = await res.text();
    assert.ok(res.status >= 400 && res.status < 500, `${res.status} ${text}`);
    assert.ok(!text.includes(anonKey) && !text.includes(token), text);
    assert.ok(!/eyJ[\w-]+\.[\w-]+\./.test(text), text);
  }
  // Storage errors echo object names.
  res = await fetch(`${url}/storage/v1/object/school-assets/${school.schoolId}/${token}//logo.png`, {
    headers: { apikey: anonKey, Authorization: `Bearer ${token}` },
  });
  const text = await res.text();
  assert.equal(res.status, 400, text);
  assert.ok(!text.includes(token) && !/eyJ[\w-]+\.[\w-]+\./.test(text), text);
});

test('dates outside 1900–2100 are refused with 22023 and a Romanian reason', async () => {
  const sb = school.sb;
  for (const birth_date of ['infinity', '-infinity', '4713-01-01 BC', '5874897-12-31', '1899-12-31']) {
    const { error, status } = await sb.from('students')
      .insert({ school_id: school.schoolId, first_name: 'Data', last_name: birth_date, birth_date });
    assert.equal(status, 400, `${birth_date}: ${error?.code}`);
    assert.equal(error.code, '22023');
    assert.equal(error.message, 'Data nu este validă: trebuie să fie între 01.01.1900 și 31.12.2100.');
  }
  const { error: updateError } = await sb.from('vehicles')
    .insert({ school_id: school.schoolId, registration_number: 'SB-01-VER', category: 'B', itp_expiry: '2101-01-01' });
  assert.equal(updateError?.code, '22023');

  let { error, status } = await sb.rpc('record_payment', {
    p_school_id: school.schoolId, p_invoice_id: invoiceId, p_amount: 100, p_payment_date: 'infinity',
    p_method: 'cash', p_receipt_number: null, p_notes: null,
  });
  assert.equal(status, 400);
  assert.equal(error.code, '22023');
  ({ error } = await sb.rpc('withdraw_enrollment', { p_enrollment_id: enrollmentId, p_withdrawn_on: '-infinity', p_reason: 'mutare' }));
  assert.equal(error?.code, '22023');
  const { rows } = await db.query(
    'SELECT (SELECT count(*)::int FROM public.payments WHERE student_invoice_id = $1) AS payments, (SELECT status FROM public.student_enrollments WHERE id = $2) AS status',
    [invoiceId, enrollmentId]);
  assert.deepEqual(rows[0], { payments: 0, status: 'active' });
});

test('a lesson cannot name a user of another school as its instructor', async () => {
  const { data: student } = await school.sb.from('students').select('id').eq('first_name', 'Bogdan').single();
  const { error, status } = await school.sb.from('lessons').insert({
    school_id: school.schoolId, student_id: student.id, lesson_type: 'practical', instructor_user_id: other.appUserId,
  });
  assert.equal(status, 409);
  assert.equal(error.code, '23503');
  // Refused exactly as an id that does not exist: the answer confirms nothing.
  const missing = '00000000-0000-4000-8000-000000000000';
  const { error: missingError } = await school.sb.from('lessons').insert({
    school_id: school.schoolId, student_id: student.id, lesson_type: 'practical', instructor_user_id: missing,
  });
  assert.equal(missingError.code, error.code);
  assert.equal(missingError.message, error.message);
  assert.equal(missingError.details, error.details);
  const { error: ownError } = await school.sb.from('lessons').insert({
    school_id: school.schoolId, student_id: student.id, lesson_type: 'practical', instructor_user_id: school.appUserId,
  });
  assert.ifError(ownError);
});
