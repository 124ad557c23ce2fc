import { readFileSync, readdirSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { buildDocumentDataMap } from './dataMap';
import { extractPlaceholderKeys, fillTemplate } from './placeholders';
import { imagePlaceholderKeys, placeSchoolImages } from './schoolImages';

const templatesDir = new URL('../../../../templates/', import.meta.url);
const readTemplate = (name: string) => readFileSync(new URL(name, templatesDir), 'utf8');
const demo = JSON.parse(readFileSync(new URL('demo/request.json', templatesDir), 'utf8'));

describe('extractPlaceholderKeys', () => {
  it('takes each key once, lower-cased, in order of first occurrence, whatever its braces', () => {
    const template = '{{student.cnp}} {student.cnp} {{Student.CNP}} {school.name}} {{_x.y_1} {1bad} {{a-b}} {{ student.x }}';
    expect(extractPlaceholderKeys(template)).toEqual(['student.cnp', 'school.name', '_x.y_1']);
  });

  it('finds in every template exactly the double-brace keys it uses', () => {
    for (const name of readdirSync(templatesDir).filter((file) => file.endsWith('.html'))) {
      const html = readTemplate(name);
      const written = [...new Set([...html.matchAll(/\{\{([a-z0-9_.]+)\}\}/g)].map((m) => m[1]))];
      expect(extractPlaceholderKeys(html), name).toEqual(written);
    }
  });
});

describe('fillTemplate', () => {
  it('fills double then single braces literally, and leaves unknown keys visible', () => {
    const html = '<p>{{a.b}} {a.b} {{A.B}} {{missing.key}} {a.bc}</p>';
    expect(fillTemplate(html, { 'a.b': '$& $1 x', 'a.bc': 'y' })).toBe('<p>$& $1 x $& $1 x {{A.B}} {{missing.key}} y</p>');
  });

  it('inserts the map values as they are (escaped once by the map)', () => {
    expect(fillTemplate('{{school.name}}', { 'school.name': 'A &amp; B' })).toBe('A &amp; B');
  });

  it('fills a real template from the demo record with nothing left but the image places', () => {
    const map = buildDocumentDataMap({
      student: demo.student,
      school: demo.school,
      invoice: demo.invoice,
      instructor: demo.instructor,
      professor: demo.professor,
      registrationNumbers: { vehicle: demo.vehicle.registration_number, trailer: demo.trailer.registration_number }
    });
    for (const name of ['contract-scolarizare.html', 'caiet-cursant.html', 'fise-scolarizare.html', 'cerere-sef-serviciu.html']) {
      const filled = fillTemplate(readTemplate(name), map);
      const left = extractPlaceholderKeys(filled).filter((key) => !imagePlaceholderKeys.includes(key));
      expect(left, name).toEqual([]);
      expect(extractPlaceholderKeys(placeSchoolImages(filled)), name).toEqual([]);
    }
    expect(fillTemplate(readTemplate('contract-scolarizare.html'), map)).toContain('CNP 1960523080127');
  });
});

describe('placeSchoolImages', () => {
  const line = (width: number) =>
    `<span style="display:inline-block; width:${width}px; border-bottom:1px solid #000; margin-top:10px;">&nbsp;</span>`;
  const html = '<i>{{school.logo_img}}</i><i>{{school.director_signature_img}}</i><i>{{school.stamp_img}}</i><i>{{school.stamp_img}}</i>';

  it('writes each image, or its empty place, as the native fill does', () => {
    expect(placeSchoolImages(html, { stamp: 'iVBORw0K', logo: null })).toBe(
      `<i></i><i>${line(180)}</i>` +
        '<i><img src="data:image/png;base64,iVBORw0K" style="display:block; max-height:108px;" /></i>'.repeat(2)
    );
    expect(placeSchoolImages(html)).toBe(`<i></i><i>${line(180)}</i><i>${line(80)}</i><i>${line(80)}</i>`);
  });

  it('takes nothing but base64 text into the markup', () => {
    expect(placeSchoolImages('{{school.stamp_img}}', { stamp: 'AA" onerror="x' })).toBe(line(80));
  });
});
