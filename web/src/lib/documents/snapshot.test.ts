import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { buildDocumentDataMap } from './dataMap';
import { createDocumentSnapshot, getRegenerationInfo, hasTrustedValues, isValidSnapshot, type DocumentSnapshot } from './snapshot';

const template = '<p>{{student.full_name}} {student.cnp} {{Student.CNP}} {{student.address_full_labels}} {{student.previous_name_section}} {{invoice.total}} {{school.stamp_img}}</p>';
const map = buildDocumentDataMap({
  student: { id: 's', first_name: 'Ștefan', last_name: 'Țăranu & <Fiul>', cnp: '1960523080127', previous_name: 'Mureșan', address: 'Lungă', city: 'Brașov' },
  school: { name: 'S', address: 'A', city: 'C', county: 'J', phone: 'P', email: 'E' }
});

async function snapshot(): Promise<DocumentSnapshot> {
  return createDocumentSnapshot(template, map, { id: 't1', type_name: 'training_contract' }, { platform: 'web', user_id: 'u1' });
}

describe('createDocumentSnapshot', () => {
  it('keeps each template key once with its value, "" for keys the map lacks, and the template hash', async () => {
    const s = await snapshot();
    expect(Object.keys(s.dataMap)).toEqual([
      'student.full_name', 'student.cnp', 'student.address_full_labels', 'student.previous_name_section', 'invoice.total', 'school.stamp_img'
    ]);
    expect(s.dataMap['student.full_name']).toBe('Țăranu &amp; &lt;Fiul&gt; Ștefan');
    expect(s.dataMap['school.stamp_img']).toBe('');
    expect(s.template).toEqual({ id: 't1', type_name: 'training_contract', content_hash: createHash('sha256').update(template, 'utf8').digest('hex') });
    expect(s.generation).toEqual({ platform: 'web', app_version: '3.0.0', user_id: 'u1' });
    expect(s.version).toBe(1);
    expect(s.generated_at).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(isValidSnapshot(s)).toBe(true);
  });

  it('leaves the user id out when none is given', async () => {
    const s = await createDocumentSnapshot(template, map, { id: '', type_name: 'payment_receipt' }, { platform: 'web' });
    expect('user_id' in s.generation).toBe(false);
  });
});

describe('isValidSnapshot and getRegenerationInfo', () => {
  it('accept a snapshot as made, with its version and moment', async () => {
    const s = await snapshot();
    expect(getRegenerationInfo({ metadata: s })).toEqual({ canRegenerate: true, hasSnapshot: true, snapshotVersion: 1, generatedAt: s.generated_at });
  });

  it.each([
    ['null', () => null],
    ['version 2', (s: DocumentSnapshot) => ({ ...s, version: 2 })],
    ['template id a number', (s: DocumentSnapshot) => ({ ...s, template: { ...s.template, id: 7 } })],
    ['no generated_at', (s: DocumentSnapshot) => ({ ...s, generated_at: undefined })],
    ['no data map', (s: DocumentSnapshot) => ({ ...s, dataMap: undefined })],
    ['no template', (s: DocumentSnapshot) => ({ ...s, template: null })],
    ['no content hash', (s: DocumentSnapshot) => ({ ...s, template: { id: 't', type_name: 'x' } })],
    ['no generation', (s: DocumentSnapshot) => ({ ...s, generation: undefined })],
    ['a script in a value', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, 'student.full_name': '<script>alert(1)</script>' } })],
    ['an image with a handler', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, 'invoice.total': '<img src=x onerror=alert(1)>' } })],
    ['a quote that could end an attribute', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, 'invoice.total': '" onmouseover="x' } })],
    ['a bare ampersand', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, 'invoice.total': 'A & B' } })],
    ['other markup in a markup key', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, 'student.previous_name_section': 'Numele anterior <strong><img src=x onerror=alert(1)></strong>' } })],
    ['a script after the labels', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, 'student.address_full_labels': 'Str. <strong>X</strong><script>1</script>' } })],
    ['a value that is no text', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, 'invoice.total': 5 } })],
    ['a key that is no placeholder', (s: DocumentSnapshot) => ({ ...s, dataMap: { ...s.dataMap, '': 'x' } })]
  ])('refuse %s', async (_name, change) => {
    const tampered = change(await snapshot());
    expect(isValidSnapshot(tampered)).toBe(false);
    expect(getRegenerationInfo({ metadata: tampered })).toEqual({ canRegenerate: false, hasSnapshot: false });
  });

  it('accept the markup the map itself builds, escaped values and a data map missing keys', async () => {
    const s = await snapshot();
    expect(s.dataMap['student.address_full_labels']).toBe('Str. <strong>Lungă</strong>, Oraș <strong>Brașov</strong>');
    expect(hasTrustedValues({
      'student.previous_name_section': 'Numele anterior <strong>A &amp; B</strong>',
      'student.address_full_labels': 'Str. <strong>a, b</strong>, Nr. <strong>1</strong>, Jud./sector <strong>Sector 1</strong>',
      'school.name': '&quot;A&quot; &#39;B&#39; &lt;C&gt;'
    })).toBe(true);
    expect(isValidSnapshot({ ...s, dataMap: {} })).toBe(true);
  });
});
