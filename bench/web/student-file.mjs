// Opening the student file (a student with 5 enrolments and 3 invoices) from a link of the running
// interface in Chromium until the
// header, the services tab's cards and the payments tab's invoices are shown, against the raw
// reads of the same rows by supabase-js in the same page. Prints medians; asserts nothing.
//   node bench/web/student-file.mjs WEB_URL   (env: BACKEND_URL, BACKEND_ANON_KEY, DEMO_LOGIN, DEMO_PASSWORD, BENCH_RUNS)
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../web/e2e/browser.mjs';

const baseUrl = process.argv[2];
const runs = Number(process.env.BENCH_RUNS ?? 5);
const { BACKEND_URL: backendUrl, BACKEND_ANON_KEY: anonKey, DEMO_LOGIN: login, DEMO_PASSWORD: password } = process.env;
const school = 'd0000000-0000-4000-8000-000000000001';
const student = 'b0000000-0000-4000-8000-000000000001';
const supabaseUmd = fileURLToPath(new URL('../../web/node_modules/@supabase/supabase-js/dist/umd/supabase.js', import.meta.url));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { context, close } = await launchBrowser({ backendUrl });
const page = context.pages()[0] ?? (await context.newPage());
try {
  await page.goto(`${baseUrl}/login`);
  await page.getByPlaceholder('Adresa de email').fill(login);
  await page.getByPlaceholder('Parolă').fill(password);
  await page.getByPlaceholder('Parolă').press('Enter');
  await page.waitForURL(`${baseUrl}/dashboard`);

  const screen = [];
  for (let run = 0; run < runs; run += 1) {
    await page.goto(`${baseUrl}/dashboard`);
    await page.getByRole('navigation', { name: 'Meniu principal' }).waitFor();
    // The home page's own reads finish first, so that they do not share the backend with the file's.
    await page.waitForLoadState('networkidle');
    // A link inside the running interface, as the students list opens the file (no page load).
    const started = Date.now();
    await page.evaluate((href) => {
      const link = document.createElement('a');
      link.href = href;
      document.body.appendChild(link);
      link.click();
    }, `/dashboard/students/${student}?tab=enrollments`);
    await page.getByRole('heading', { name: 'Servicii (5)' }).waitFor();
    await page.getByRole('tab', { name: 'Plăți' }).click();
    await page.getByRole('article', { name: 'Factură BENCH-3' }).waitFor();
    screen.push(Date.now() - started);
  }

  await page.goto(`${baseUrl}/favicon.png`);
  await page.addScriptTag({ path: supabaseUmd });
  const raw = [];
  for (let run = 0; run < runs; run += 1) {
    raw.push(
      await page.evaluate(
        async ({ backendUrl, anonKey, school, student }) => {
          const session = JSON.parse(localStorage.getItem('sarvelin-auth'));
          const client = window.supabase.createClient(backendUrl, anonKey, {
            auth: { persistSession: false, autoRefreshToken: false },
            global: { headers: { Authorization: `Bearer ${session.access_token}` } }
          });
          const started = performance.now();
          const check = ({ error }) => {
            if (error) throw new Error(error.message);
          };
          await Promise.all([
            client.from('students').select('*').eq('id', student).eq('school_id', school).single().then(check),
            client.from('student_enrollments').select('*, category:categories(*), group:groups(*, series(*))').eq('student_id', student).is('deleted_at', null).then(check)
          ]);
          const { data: invoices, error } = await client.from('student_invoices').select('*').eq('student_id', student).is('deleted_at', null);
          if (error) throw new Error(error.message);
          await client.from('payment_schedule').select('*').in('student_invoice_id', invoices.map((i) => i.id)).then(check);
          return performance.now() - started;
        },
        { backendUrl, anonKey, school, student }
      )
    );
  }
  const [s, r] = [median(screen), median(raw)];
  console.log(`student file (5 enrolments, 3 invoices) to interactive: median ${s} ms over ${runs} runs`);
  console.log(`raw reads of the same rows: median ${Math.round(r)} ms`);
  console.log(`ratio: ${(s / r).toFixed(1)}x`);
} finally {
  await close();
}
