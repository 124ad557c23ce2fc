// End to end: every page of the demo school's administrator laid out in the smallest window the
// interface serves (1024×700). A page fails when one of its buttons or links lies beyond the
// window's width (cut off, or in a part of a table scrolled out of sight) or when two of its texts
// are drawn over each other; a dialog fails when its buttons lie below the window.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, signIn } from './session.mjs';
import { baseUrl, demoSchool, sqlRows } from './backend.mjs';

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;
const viewport = { width: 1024, height: 700 };

const pages = [
  '/dashboard', '/dashboard/students', '/dashboard/students/new', '/dashboard/students/{student}',
  '/dashboard/students/{student}?tab=enrollments', '/dashboard/students/{student}?tab=history',
  '/dashboard/students/{student}?tab=payments', '/dashboard/students/{student}?tab=documents',
  '/dashboard/students/{student}/edit', '/dashboard/series', '/dashboard/series/new', '/dashboard/series/{series}',
  '/dashboard/series/{series}/groups/new', '/dashboard/payments', '/dashboard/payments/new', '/dashboard/payments/{invoice}',
  '/dashboard/reports', '/dashboard/reports/financial', '/dashboard/reports/instructors', '/dashboard/reports/students',
  '/dashboard/settings', '/dashboard/settings/categories', '/dashboard/settings/payment-presets',
  '/dashboard/settings/instructors', '/dashboard/settings/profesori-legislatie', '/dashboard/settings/vehicles',
  '/dashboard/settings/users', '/dashboard/settings/privacy'
];

/** Waits until the page's reads have landed: no request running and no loading placeholder shown. */
async function settled(page) {
  await page.waitForLoadState('networkidle');
  await page.waitForFunction(() => {
    const main = document.querySelector('main');
    return !!main && !main.querySelector('.animate-pulse') && !/Se încarcă/.test(main.innerText);
  });
}

/** What in `root` breaks the layout: controls beyond the window's width, texts over each other. */
function layoutFaults(rootSelector) {
  const root = document.querySelector(rootSelector);
  const shown = (element) => {
    const style = getComputedStyle(element);
    return style.visibility !== 'hidden' && style.opacity !== '0' && element.closest('.sr-only, [aria-hidden="true"]') === null;
  };
  const label = (element) => (element.innerText || element.getAttribute('aria-label') || element.getAttribute('title') || element.tagName).trim().slice(0, 30);
  const outside = [...root.querySelectorAll('button, a[href]')]
    .filter((element) => {
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && shown(element) && box.right > window.innerWidth + 1;
    })
    .map(label);

  // The line boxes of every text, clipped by the boxes of the scrolling or clipping parents.
  const lines = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!node.textContent.trim() || !parent || parent.closest('select, option, script, style') || !shown(parent)) continue;
    let clip = { left: -Infinity, top: -Infinity, right: Infinity, bottom: Infinity };
    for (let up = parent; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        const box = up.getBoundingClientRect();
        clip = { left: Math.max(clip.left, box.left), top: Math.max(clip.top, box.top), right: Math.min(clip.right, box.right), bottom: Math.min(clip.bottom, box.bottom) };
      }
    }
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const box of range.getClientRects()) {
      const left = Math.max(box.left, clip.left), right = Math.min(box.right, clip.right);
      const top = Math.max(box.top, clip.top), bottom = Math.min(box.bottom, clip.bottom);
      if (right - left > 1 && bottom - top > 1) lines.push({ node, text: node.textContent.trim().slice(0, 20), left, right, top, bottom });
    }
  }
  const layerOf = (node) => {
    for (let up = node.parentElement; up && up !== root; up = up.parentElement) {
      if (['sticky', 'fixed'].includes(getComputedStyle(up).position)) return up;
    }
    return root;
  };
  const overlapping = [];
  for (let i = 0; i < lines.length; i += 1) {
    for (let j = i + 1; j < lines.length; j += 1) {
      const [a, b] = [lines[i], lines[j]];
      if (a.node === b.node) continue;
      const width = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const height = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (width <= 2 || height <= 4) continue;
      // A sticky column or a fixed layer is drawn over what scrolls beneath it, on purpose.
      if (layerOf(a.node) !== layerOf(b.node)) continue;
      overlapping.push(`"${a.text}" / "${b.text}"`);
    }
  }
  return { outside: [...new Set(outside)], overlapping: [...new Set(overlapping)].slice(0, 6) };
}

describe('layout in a 1024×700 window', () => {
  let demo;
  let ids;
  before(() => {
    demo = demoSchool();
    const { schoolId } = demo;
    const first = (sql) => sqlRows(sql)[0][0];
    ids = {
      student: first(`SELECT s.id FROM public.students s WHERE s.school_id = ${quote(schoolId)} AND s.deleted_at IS NULL
        AND EXISTS (SELECT 1 FROM public.student_invoices i WHERE i.student_id = s.id AND i.deleted_at IS NULL) ORDER BY s.created_at LIMIT 1;`),
      series: first(`SELECT id FROM public.series WHERE school_id = ${quote(schoolId)} AND deleted_at IS NULL ORDER BY start_date LIMIT 1;`),
      invoice: first(`SELECT i.id FROM public.student_invoices i WHERE i.school_id = ${quote(schoolId)} AND i.deleted_at IS NULL
        AND EXISTS (SELECT 1 FROM public.payment_schedule p WHERE p.student_invoice_id = i.id AND p.status IN ('pending', 'overdue'))
        ORDER BY i.created_at LIMIT 1;`)
    };
  });

  it('keeps every action in view and no text over another on every page', async () => {
    const { page, close, errors } = await openPage();
    try {
      await page.setViewportSize(viewport);
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      const faults = [];
      for (const path of pages) {
        await page.goto(baseUrl + path.replace(/\{(\w+)\}/, (_, key) => ids[key]));
        await settled(page);
        const { outside, overlapping } = await page.evaluate(layoutFaults, 'main');
        if (outside.length) faults.push(`${path}: beyond the window's width: ${outside.join(' | ')}`);
        if (overlapping.length) faults.push(`${path}: texts over each other: ${overlapping.join(' | ')}`);
      }
      assert.deepEqual(faults, []);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('keeps a long dialog buttons in view', async () => {
    const { page, close, errors } = await openPage();
    try {
      await page.setViewportSize(viewport);
      await signIn(page, demo.DEMO_LOGIN, demo.DEMO_PASSWORD);
      await page.goto(`${baseUrl}/dashboard/payments/${ids.invoice}`);
      await page.getByRole('button', { name: 'Înregistrează plata' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'Înregistrează plată' });
      for (const name of ['Anulează', 'Înregistrează plata']) {
        const box = await dialog.getByRole('button', { name, exact: true }).boundingBox();
        assert.ok(box && box.y >= 0 && box.y + box.height <= viewport.height && box.x + box.width <= viewport.width, `${name} out of view`);
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
