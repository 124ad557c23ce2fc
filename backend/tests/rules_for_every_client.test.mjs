// Rules on money and roles that hold for any client of the gateway, whatever
// the pages do: each table is the request a client could send and what the
// database answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { registerSchool, client, adminDb, uniqueEmail } from './helpers.mjs';

let school, db, roles, student, invoice;
const members = {};

async function member(roleName) {
  const email = uniqueEmail(roleName.toLowerCase());
  const { error } = await school.sb.functions.invoke('create-school-user', {
    body: { school_id: school.schoolId, email, password: 'Membru-2026-Sarvelin', first_name: 'Ana', last_name: roleName, role_id: roles[roleName] },
  });
  assert.ifError(error);
  const sb = client();
  assert.ifError((await sb.auth.signInWithPassword({ email, password: 'Membru-2026-Sarvelin' })).error);
  const { rows: [row] } = await db.query('SELECT id, auth_id FROM public.users WHERE email = $1', [email]);
  return { sb, email, ...row };
}

async function newInvoice(sb, total = 100, plan = [{ amount: total, due_date: '2026-12-01' }], extra = {}) {
  const { data, error } = await sb.rpc('create_invoice_with_installments', {
    p_school_id: school.schoolId, p_student_id: student, p_enrollment_id: null, p_invoice_date: '2026-11-01',
    p_base_price: total, p_discount_type: null, p_discount_value: 0, p_discount_reason: null,
    p_total_price: total, p_payment_preset_id: null, p_installments: plan, ...extra,
  });
  return { data, error };
}

before(async () => {
  school = await registerSchool('rules');
  db = await adminDb();
  const { rows } = await db.query('SELECT id, name FROM public.roles WHERE school_id = $1', [school.schoolId]);
  roles = Object.fromEntries(rows.map((row) => [row.name, row.id]));
  members.admin = school;
  members.secretary = await member('Secretary');
  members.instructor = await member('Instructor');
  const added = await school.sb.from('students')
    .insert({ school_id: school.schoolId, first_name: 'Ion', last_name: 'Plătitor', status: 'active' }).select('id').single();
  assert.ifError(added.error);
  student = added.data.id;
  const created = await newInvoice(school.sb, 100);
  assert.ifError(created.error);
  invoice = created.data.id;
});
after(async () => { await db.end(); });

test('money: what a client writes is refused unless it is an amount that adds up', async () => {
  const sb = school.sb;
  const cases = [
    ['a second instalment past the invoice total', () => sb.from('payment_schedule').insert({
      school_id: school.schoolId, student_invoice_id: invoice, installment_number: 2, amount: 500, due_date: '2026-12-15' }),
     /Suma ratelor \(600,00 RON\) nu este egală cu totalul facturii \(100,00 RON\)/],
    ['an invoice without its instalments', () => sb.from('student_invoices').insert({
      school_id: school.schoolId, student_id: student, invoice_number: 'X-1', base_price: 50, total_price: 50 }),
     /Suma ratelor \(0,00 RON\)/],
    ['an invoice of NaN', () => sb.from('student_invoices').insert({
      school_id: school.schoolId, student_id: student, invoice_number: 'X-2', base_price: 'NaN', total_price: 'NaN' }),
     /student_invoices_money_finite|check constraint/],
    ['an instalment of NaN', () => sb.from('payment_schedule').insert({
      school_id: school.schoolId, student_invoice_id: invoice, installment_number: 3, amount: 'NaN', due_date: '2026-12-15' }),
     /payment_schedule_money_finite|check constraint/],
    ['a service priced NaN', () => sb.from('categories').insert({ school_id: school.schoolId, code: 'A', name: 'Moto', base_price: 'NaN' }),
     /categories_base_price_finite|check constraint/],
    ['a payment of NaN', () => sb.rpc('record_payment', { p_school_id: school.schoolId, p_invoice_id: invoice, p_amount: 'NaN',
      p_payment_date: '2026-11-02', p_method: 'cash', p_receipt_number: null, p_notes: null }), /^Introduceți o sumă validă$/],
    ['a payment of Infinity', () => sb.rpc('record_payment', { p_school_id: school.schoolId, p_invoice_id: invoice, p_amount: 'Infinity',
      p_payment_date: '2026-11-02', p_method: 'cash', p_receipt_number: null, p_notes: null }), /^Introduceți o sumă validă$/],
    ['a payment past what is owed', () => sb.rpc('record_payment', { p_school_id: school.schoolId, p_invoice_id: invoice, p_amount: 600,
      p_payment_date: '2026-11-02', p_method: 'cash', p_receipt_number: null, p_notes: null }), /^Suma depășește totalul restant cu 500,00 RON$/],
    ['a 150 % discount', () => newInvoice(sb, 0, [], { p_base_price: 1000, p_discount_type: 'percent', p_discount_value: 150 }),
     /student_invoices_discount_check|check constraint/],
    ['a fixed discount above the base price', () => newInvoice(sb, 0, [], { p_base_price: 1000, p_discount_type: 'fixed', p_discount_value: 1500 }),
     /student_invoices_discount_check|check constraint/],
    ['a total that is not the base less the discount', () => newInvoice(sb, 800, undefined, { p_base_price: 1000, p_discount_type: 'fixed', p_discount_value: 100 }),
     /student_invoices_discount_check|check constraint/],
    ['a total without a discount below the base', () => newInvoice(sb, 0, [], { p_base_price: 600 }),
     /student_invoices_discount_check|check constraint/],
  ];
  for (const [name, send, expected] of cases) {
    const { error } = await send();
    assert.ok(error, `${name}: accepted`);
    assert.match(error.message, expected, name);
  }
  const { rows: [books] } = await db.query(
    `SELECT (SELECT sum(amount) FROM payment_schedule WHERE student_invoice_id = $1)::text AS scheduled,
            (SELECT count(*) FROM student_invoices WHERE school_id = $2)::int AS invoices`, [invoice, school.schoolId]);
  assert.deepEqual(books, { scheduled: '100.00', invoices: 1 });
  const { data: totals } = await sb.rpc('get_school_payment_totals', { p_school_id: school.schoolId, p_today: '2026-11-02' });
  assert.equal(Number(totals[0].outstanding), 100);

  // What stays allowed: a discount within the rules, to the ban.
  const fine = await newInvoice(sb, 900.01, [{ amount: 900.01, due_date: '2026-12-01' }],
    { p_base_price: 1000.01, p_discount_type: 'percent', p_discount_value: 10 });
  assert.ifError(fine.error);
});

test('roles: each role may do what the table says, through REST and procedures alike', async () => {
  const sid = school.schoolId;
  const { rows: [ids] } = await db.query(
    `SELECT (SELECT id FROM payment_schedule WHERE student_invoice_id = $1 LIMIT 1) AS installment`, [invoice]);
  // [what, request, admin, secretary, instructor]: true = allowed.
  const table = [
    ['read students', (sb) => sb.from('students').select('id').eq('school_id', sid), true, true, true],
    ['add a student', (sb) => sb.from('students').insert({ school_id: sid, first_name: 'Nou', last_name: 'Elev' }), true, true, false],
    ['make an invoice', (sb) => newInvoice(sb, 10), true, true, false],
    ['record a payment', (sb) => sb.rpc('record_payment', { p_school_id: sid, p_invoice_id: invoice, p_amount: 1,
      p_payment_date: '2026-11-02', p_method: 'cash', p_receipt_number: null, p_notes: null }), true, true, false],
    ['open a series', (sb) => sb.from('series').insert({ school_id: sid, name: `Seria ${Math.random()}`, category: 'B', start_date: '2026-11-01' }), true, true, false],
    ['add a service', (sb) => sb.from('categories').insert({ school_id: sid, code: 'C', name: `Camion ${Math.random()}`, base_price: 10 }), true, false, false],
    ['add a preset', (sb) => sb.from('payment_presets').insert({ school_id: sid, name: 'Integral', installments: [{ label: 'Integral', percent: 100, due_days: 0 }] }), true, false, false],
    ['add a vehicle', (sb) => sb.from('vehicles').insert({ school_id: sid, registration_number: `B-${Math.floor(Math.random() * 900 + 100)}-XYZ`, category: 'B' }), true, false, false],
    ['add a staff member', (sb) => sb.from('instructors').insert({ school_id: sid, first_name: 'Ion', last_name: 'Instr', is_instructor: true }), true, false, false],
    ['turn analytics on', (sb) => sb.rpc('update_analytics_consent', { p_school_id: sid, p_analytics_enabled: true, p_error_reporting_enabled: false }), true, false, false],
    ['make a document', (sb) => sb.from('student_documents').insert({ school_id: sid, student_id: student, document_name: 'Contract' }), true, true, true],
    ['refresh instalment statuses', (sb) => sb.rpc('refresh_payment_schedule_statuses', { p_school_id: sid }), true, true, true],
  ];
  const wrong = [];
  for (const [what, send, ...allowed] of table) {
    for (const [index, role] of ['admin', 'secretary', 'instructor'].entries()) {
      const { error } = await send(members[role].sb);
      if (!error !== allowed[index]) wrong.push(`${role} ${what}: ${error ? error.message : 'allowed'}`);
      else if (error) assert.match(error.message, /^Doar administratorul/, `${role} ${what}`);
    }
  }
  assert.deepEqual(wrong, []);
  assert.ok(ids.installment);
});

test('two administrators deactivating each other at once leave one, 100 times over', async () => {
  const second = await member('Admin');
  const first = school;
  let lastAdminRefusals = 0;
  for (let round = 0; round < 100; round++) {
    const now = new Date().toISOString();
    const answers = await Promise.all([
      first.sb.from('users').update({ deleted_at: now }).eq('id', second.id).is('deleted_at', null).select('id'),
      second.sb.from('users').update({ deleted_at: now }).eq('id', first.appUserId).is('deleted_at', null).select('id'),
    ]);
    const done = answers.filter((a) => !a.error && a.data.length === 1).length;
    const refused = answers.filter((a) => a.error || a.data.length === 0);
    assert.equal(done, 1, `round ${round}: ${done} deactivations went through`);
    for (const answer of refused) {
      if (answer.error) {
        assert.match(answer.error.message, /^(Școala trebuie să aibă cel puțin un administrator activ\.|Doar administratorul școlii poate modifica conturile utilizatorilor\.|Înregistrarea nu a fost găsită sau nu mai poate fi modificată\.)$/);
        if (answer.error.message.startsWith('Școala')) lastAdminRefusals++;
      }
    }
    const { rows: [{ live }] } = await db.query(
      `SELECT count(*)::int AS live FROM users u JOIN roles r ON r.id = u.role_id
        WHERE u.school_id = $1 AND u.deleted_at IS NULL AND r.is_admin`, [school.schoolId]);
    assert.equal(live, 1, `round ${round}: ${live} live administrators`);
    await db.query('UPDATE users SET deleted_at = NULL WHERE id = ANY($1)', [[second.id, first.appUserId]]);
  }
  // Most rounds overlap, and there the loser hears why.
  assert.ok(lastAdminRefusals > 0);
});
