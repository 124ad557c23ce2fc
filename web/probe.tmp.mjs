import { createClient } from '@supabase/supabase-js';
const url = process.env.BACKEND_URL, key = process.env.BACKEND_ANON_KEY;
const mk = () => createClient(url, key, { auth: { persistSession: false, autoRefreshToken: false } });
const admin = mk();
await admin.auth.signInWithPassword({ email: 'admin@scoala-demo.ro', password: 'SarvelinDemo2026' });
const email = `probe${Date.now()}@e2e.sarvelin.test`;
const { data: me } = await admin.from('users').select('school_id').limit(1).single();
const { data: roles } = await admin.from('roles').select('id,name,is_admin').eq('school_id', me.school_id);
console.log(roles);
const f = await admin.functions.invoke('create-school-user', { body: { email, password: 'Parola123', first_name: 'P', last_name: 'R', role_id: roles.find(r=>!r.is_admin)?.id ?? roles[0].id, school_id: me.school_id } });
console.log('fn', f.error?.message, f.data);
const user = mk();
const si = await user.auth.signInWithPassword({ email, password: 'Parola123' });
console.log('signin', si.error?.message);
const { data: row } = await admin.from('users').select('id').eq('email', email).single();
const d = await admin.from('users').update({ deleted_at: new Date().toISOString() }).eq('id', row.id);
console.log('deact', d.error?.message, d.status);
for (const wait of [0, 6000]) {
  await new Promise(r => setTimeout(r, wait));
  const v = await user.from('vehicles').select('id');
  console.log('vehicles', v.status, v.error, v.data?.length);
  const g = await user.auth.getUser();
  console.log('getUser', g.error?.status, g.error?.code);
}
