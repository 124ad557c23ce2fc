// Opening the student file (a student with 5 enrolments and 3 invoices) inside the running
// interface in Chromium until the header, the services tab's cards and the payments tab's
// invoices are shown, against the raw reads of the same rows by supabase-js in the same page.
// Prints medians; asserts nothing.
//   node bench/web/student-file.mjs WEB_URL   (env: BACKEND_URL, BACKEND_ANON_KEY, DEMO_LOGIN, DEMO_PASSWORD, BENCH_RUNS)
// BENCH_LATENCY_MS=N makes Chromium hold every request N ms longer, for the interface and the raw
// reads alike, as a hosted backend's distance would: what the page adds stays about the same, so
// its ratio shrinks as the reads grow.
//
// Two ways in, alternated run by run:
// - "list": from the students list, a click on the student's row, then on "Servicii" (as a user
//   opens the file, on its overview; the list holds the student's row);
// - "link": from the home page, a link to the file (no row cached, no code fetched yet).
// Each run is timed twice: in the page (performance.now() from the click; a MutationObserver
// marks the header, the services and the invoices, and clicks "Servicii" as soon as the header
// shows and "Plăți" as soon as the services show; the driver only awaits the observer's word),
// and by the driver as before (wall clock until each element is found, the tab clicked
// by the driver), which adds the driver's own delays.
// The build is served by scripts/serve.mjs, which lets the browser keep the hashed files as the
// desktop shell does; the first "link" run still fetches the file's code over HTTP/1.1.
import { runs, median, measure, openBenchPage, signInForBench, openRawClientPage } from './benchPage.mjs';

const baseUrl = process.argv[2];
const { BACKEND_URL: backendUrl, BACKEND_ANON_KEY: anonKey, DEMO_LOGIN: login, DEMO_PASSWORD: password } = process.env;
const school = 'd0000000-0000-4000-8000-000000000001';
const student = 'b0000000-0000-4000-8000-000000000001';
const fileUrl = `/dashboard/students/${student}?tab=enrollments`;

const { context, page, close } = await openBenchPage(backendUrl);

/** Loads the starting page afresh and waits until its own reads are over. */
async function start(way) {
  if (way === 'list') {
    await page.goto(`${baseUrl}/dashboard/students`);
    await page.getByRole('row').filter({ hasText: 'Bench Fișă' }).first().waitFor();
  } else {
    await page.goto(`${baseUrl}/dashboard`);
    await page.getByRole('navigation', { name: 'Meniu principal' }).waitFor();
  }
  // The starting page's reads finish first, so that they do not share the backend with the file's.
  await page.waitForLoadState('networkidle');
}

/** Clicks the way into the file from inside the page; returns nothing (the click's time is kept in the page). */
function click(way) {
  return page.evaluate(
    ({ way, fileUrl }) => {
      window.__benchStart = performance.now();
      if (way === 'list') {
        const row = [...document.querySelectorAll('tr')].find((tr) => tr.textContent.includes('Bench Fișă'));
        row.click();
      } else {
        const link = document.createElement('a');
        link.href = fileUrl;
        document.body.appendChild(link);
        link.click();
      }
    },
    { way, fileUrl }
  );
}

/** Timed in the page: header, services and invoices shown, "Plăți" clicked as soon as the services show. */
async function inPage(way) {
  await start(way);
  await page.evaluate(() => {
    const marks = {};
    window.__benchMarks = marks;
    // Resolved by the observer itself: the driver waits on it without querying the page, so that
    // no polling of the driver's runs on the page's thread while it is timed.
    window.__benchDone = new Promise((resolve, reject) => {
      window.__benchShown = resolve;
      setTimeout(() => reject(new Error('the invoices never showed')), 30000);
    });
    const at = (name) => {
      if (!(name in marks)) marks[name] = performance.now() - window.__benchStart;
    };
    const observer = new MutationObserver(() => {
      const tab = (label) => [...document.querySelectorAll('[role="tab"]')].find((button) => button.textContent.trim() === label);
      if (!('header' in marks) && [...document.querySelectorAll('h1')].some((h) => h.textContent.includes('Bench Fișă'))) {
        at('header');
        // From the list the file opens on its overview: the services tab is chosen at once.
        if (!location.search.includes('tab=')) tab('Servicii').click();
      }
      if (!('services' in marks) && [...document.querySelectorAll('h2')].some((h) => h.textContent.trim() === 'Servicii (5)')) {
        at('services');
        tab('Plăți').click();
      }
      if (document.querySelector('[aria-label="Factură BENCH-3"]')) {
        at('payments');
        observer.disconnect();
        window.__benchShown();
      }
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  await click(way);
  await page.evaluate(() => window.__benchDone);
  return page.evaluate(() => window.__benchMarks);
}

/** Timed by the driver, as this benchmark first measured: wall clock, the tab clicked by the driver. */
async function byDriver(way) {
  await start(way);
  const started = Date.now();
  await click(way);
  if (way === 'list') await page.getByRole('tab', { name: 'Servicii' }).click();
  await page.getByRole('heading', { name: 'Servicii (5)' }).waitFor();
  await page.getByRole('tab', { name: 'Plăți' }).click();
  await page.getByRole('article', { name: 'Factură BENCH-3' }).waitFor();
  return Date.now() - started;
}

try {
  await signInForBench(page, baseUrl, login, password);
  const latency = Number(process.env.BENCH_LATENCY_MS ?? 0);
  if (latency > 0) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency, downloadThroughput: -1, uploadThroughput: -1 });
    console.log(`every request held ${latency} ms longer`);
  }

  const ways = ['list', 'link'];
  const figures = await measure(async (run) => {
    const timed = {};
    for (const way of run % 2 === 0 ? ways : [...ways].reverse()) {
      const marks = await inPage(way);
      for (const name of ['header', 'services', 'payments']) timed[`${way} ${name}`] = marks[name];
      timed[`${way} driver`] = await byDriver(way);
    }
    return timed;
  });

  await openRawClientPage(page, baseUrl, backendUrl, anonKey);
  const { raw } = await measure(async () => ({
    raw: await page.evaluate(
      async ({ school, student }) => {
        const client = window.signedInClient();
        const started = performance.now();
        const check = ({ data, error }) => {
          if (error) throw new Error(error.message);
          return data;
        };
        // The page's own selections, side by side: the student with its main service and group;
        // the enrolments with their service, staff, vehicles and group; the invoices with their
        // live instalments embedded.
        await Promise.all([
          client
            .from('students')
            .select('*, file_category:categories!students_category_id_fkey(*), file_group:groups!students_group_id_fkey(name, deleted_at, series(*))')
            .eq('id', student).eq('school_id', school).is('deleted_at', null).single().then(check),
          client
            .from('student_enrollments')
            .select(
              '*, category:categories(*), instructor:instructors!student_enrollments_instructor_id_fkey(*), ' +
                'professor:instructors!student_enrollments_professor_id_fkey(*), vehicle:vehicles!student_enrollments_vehicle_id_fkey(*), ' +
                'trailer:vehicles!student_enrollments_trailer_id_fkey(*), group:groups(*, series(*))'
            )
            .eq('school_id', school).eq('student_id', student).is('deleted_at', null)
            .order('enrollment_date', { ascending: false }).order('created_at', { ascending: false }).then(check),
          client
            .from('student_invoices').select('*, payment_schedule(*)').eq('school_id', school).eq('student_id', student)
            .is('deleted_at', null).is('payment_schedule.deleted_at', null)
            .order('created_at', { ascending: false }).order('id', { ascending: true }).range(0, 999)
            .then(check)
            .then((invoices) => {
              if (invoices.length !== 3 || invoices.some((i) => i.payment_schedule.length !== 3)) throw new Error('not the 3 invoices of 3 instalments');
            })
        ]);
        return performance.now() - started;
      },
      { school, student }
    )
  }));
  const r = median(raw);
  console.log(`raw reads of the same rows: median ${Math.round(r)} ms over ${runs} runs`);
  for (const way of ways) {
    const [h, s, p, d] = ['header', 'services', 'payments', 'driver'].map((name) => median(figures[`${way} ${name}`]));
    const title = way === 'list' ? 'from the students list (row click)' : 'from the home page (link)';
    console.log(`student file ${title}, medians over ${runs} runs:`);
    console.log(`  in the page: header ${Math.round(h)} ms, services ${Math.round(s)} ms, payments ${Math.round(p)} ms (to interactive; ratio ${(p / r).toFixed(1)}x, ${Math.round(p - r)} ms over the raw reads)`);
    console.log(`  by the driver: ${d} ms (ratio ${(d / r).toFixed(1)}x)`);
  }
} finally {
  await close();
}
