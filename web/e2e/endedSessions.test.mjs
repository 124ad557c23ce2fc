// End to end: a session the backend stops honouring ends in the page with the reason, and a
// backend that accepts connections but never answers is reported instead of waited for.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { backendUrl, baseUrl, newClient, registerSchool, uniqueEmail } from './backend.mjs';
import { openPage, signIn } from './session.mjs';

const unreachable = 'Conexiune indisponibilă. Verificați internetul și reîncercați.';
const menu = (page) => page.getByRole('navigation', { name: 'Meniu principal' });

/** Signs the school's administrator in through the client and adds a secretary to the school. */
async function addSecretary(school) {
  const admin = newClient();
  assert.ifError((await admin.auth.signInWithPassword({ email: school.email, password: school.password })).error);
  const { data: roles } = await admin.from('roles').select('id, name').eq('school_id', school.schoolId);
  const email = uniqueEmail('secretara');
  const password = 'Secretara2026';
  const role = roles.find((row) => row.name === 'Secretary') ?? roles[0];
  const { error } = await admin.functions.invoke('create-school-user', {
    body: { school_id: school.schoolId, email, password, first_name: 'Maria', last_name: 'Pop', role_id: role.id }
  });
  assert.ifError(error);
  const { data: row } = await admin.from('users').select('id').eq('email', email).single();
  return { admin, email, password, id: row.id };
}

describe('ended sessions and a silent backend', () => {
  let school;
  let silent;
  let silentPort;
  const held = new Set();
  before(async () => {
    school = await registerSchool(`Școala Sesiuni ${Date.now().toString(36)}`);
    // Accepts every connection and never answers a byte.
    silent = createServer((socket) => held.add(socket));
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    silentPort = silent.address().port;
  });
  after(() => {
    for (const socket of held) socket.destroy();
    return new Promise((resolve) => silent.close(resolve));
  });

  it('ends the open session of a user the administrator deactivates, and of one signed out elsewhere', async () => {
    const cases = [
      {
        end: async (user) => {
          const { error } = await user.admin.from('users').update({ deleted_at: new Date().toISOString() }).eq('id', user.id);
          assert.ifError(error);
        },
        notice: 'Contul este dezactivat. Contactați administratorul școlii.'
      },
      {
        // Signing out everywhere from another computer ends this window's session too.
        end: async (user) => {
          const elsewhere = newClient();
          assert.ifError((await elsewhere.auth.signInWithPassword({ email: user.email, password: user.password })).error);
          assert.ifError((await elsewhere.auth.signOut({ scope: 'global' })).error);
        },
        notice: 'Sesiunea a expirat. Autentificați-vă din nou.'
      }
    ];
    for (const { end, notice } of cases) {
      const user = await addSecretary(school);
      const { page, close } = await openPage();
      try {
        await signIn(page, user.email, user.password);
        await end(user);
        // The next move ends the session, unless a read already under way was refused first.
        const toLogin = page.waitForURL(`${baseUrl}/login`);
        const move = menu(page).getByRole('link', { name: 'Cursanți' }).click().catch(() => {});
        await Promise.race([toLogin, move]);
        await toLogin;
        await page.getByRole('alert').filter({ hasText: notice }).waitFor();
        assert.equal(await page.evaluate(() => localStorage.getItem('sarvelin-auth')), null);
        // The notice is shown once: a later visit of the sign-in page starts clean.
        await page.reload();
        await page.getByPlaceholder('Adresa de email').waitFor();
        assert.equal(await page.getByRole('alert').count(), 0);
      } finally {
        await close();
      }
    }
  });

  it('gives up on a backend that never answers, at sign-in and at the dashboard start, and tries again', async () => {
    const { page, context, close } = await openPage();
    const toSilent = (route) => {
      const url = new URL(route.request().url());
      url.hostname = '127.0.0.1';
      url.port = String(silentPort);
      return route.continue({ url: url.href }).catch(() => undefined);
    };
    try {
      await page.goto(`${baseUrl}/login`);
      // The e-mail field has the focus as soon as the form shows.
      await page.waitForFunction(() => document.activeElement?.getAttribute('placeholder') === 'Adresa de email');
      await page.keyboard.type(school.email);
      assert.equal(await page.getByPlaceholder('Adresa de email').inputValue(), school.email);

      await context.route(`${backendUrl}/**`, toSilent);
      await page.getByPlaceholder('Parolă').fill(school.password);
      await page.getByRole('button', { name: 'Autentificare' }).click();
      await page.getByText('Se autentifică...').waitFor();
      await page.getByRole('alert').filter({ hasText: unreachable }).waitFor({ timeout: 45000 });
      await page.getByRole('button', { name: 'Autentificare' }).waitFor();

      await context.unroute(`${backendUrl}/**`, toSilent);
      await signIn(page, school.email, school.password);
      await context.route(`${backendUrl}/**`, toSilent);
      await page.goto(`${baseUrl}/dashboard/students`);
      const failed = page.getByRole('alert').filter({ hasText: unreachable });
      await failed.waitFor({ timeout: 45000 });
      await context.unroute(`${backendUrl}/**`, toSilent);
      await failed.getByRole('button', { name: 'Reîncearcă' }).click();
      await page.getByRole('heading', { name: 'Cursanți' }).first().waitFor();
      await page.getByText(school.name).first().waitFor();
    } finally {
      await close();
    }
  });
});
