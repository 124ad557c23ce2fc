import { describe, expect, it } from 'vitest';
import { archiveGroupQuestion, capacityOrNull, groupFormError, seriesFormError } from './seriesRules';
import { buildSchoolSettings } from '$lib/settings/schoolSettings';

describe('series form', () => {
  const valid = { name: 'Seria Ianuarie', category: 'B', start_date: '2026-01-10', end_date: '' };
  it.each([
    [{ ...valid, name: '   ' }, 'Numele seriei este obligatoriu'],
    [{ ...valid, name: '', category: '' }, 'Numele seriei este obligatoriu'],
    [{ ...valid, category: '' }, 'Categoria este obligatorie'],
    [{ ...valid, start_date: '' }, 'Data de început este obligatorie'],
    [{ ...valid, end_date: '2026-01-09' }, 'Data de sfârșit nu poate fi înainte de data de început'],
    [{ ...valid, end_date: '2026-01-10' }, null],
    [valid, null]
  ])('%j → %s', (values, message) => expect(seriesFormError(values)).toBe(message));
});

describe('group form', () => {
  const valid = { start_date: '2026-01-10', end_date: '', max_capacity: '' };
  it.each([
    [{ ...valid, max_capacity: '0' }, 'Capacitatea maximă trebuie să fie cel puțin 1'],
    [{ ...valid, max_capacity: '1.5' }, 'Capacitatea maximă trebuie să fie cel puțin 1'],
    [{ ...valid, max_capacity: '-3' }, 'Capacitatea maximă trebuie să fie cel puțin 1'],
    [{ ...valid, max_capacity: '30' }, null],
    [{ ...valid, start_date: '' }, 'Data de început este obligatorie'],
    [{ ...valid, end_date: '2026-01-01' }, 'Data de sfârșit nu poate fi înainte de data de început'],
    [valid, null]
  ])('%j → %s', (values, message) => expect(groupFormError(values)).toBe(message));

  it('writes an empty or zero capacity as unlimited', () => {
    expect([capacityOrNull(''), capacityOrNull(0), capacityOrNull(null), capacityOrNull('25')]).toEqual([null, null, null, 25]);
  });

  it('asks about a group with students in the singular and the plural', () => {
    expect(archiveGroupQuestion('Grupa 1', 1)).toBe(
      'Grupa "Grupa 1" are 1 cursant. Arhivarea îi va scoate din grupă (rămân înscriși, fără grupă).'
    );
    expect(archiveGroupQuestion('Grupa 2', 2)).toContain('are 2 cursanți.');
    expect(archiveGroupQuestion('Grupa 3', 0)).toBe('Sigur doriți să arhivați grupa "Grupa 3"?');
  });
});

describe('group settings', () => {
  it.each([
    [{ group_settings: { max_students_per_group: 25 } }, { max_students_per_group: 25, auto_create_groups: true }],
    [{ group_settings: { auto_create_groups: false } }, { max_students_per_group: 30, auto_create_groups: false }],
    [null, { max_students_per_group: 30, auto_create_groups: true }]
  ])('%j', (stored, expected) => expect(buildSchoolSettings(stored).group_settings).toEqual(expected));
});
