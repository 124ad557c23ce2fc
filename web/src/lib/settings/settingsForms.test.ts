import { describe, expect, it } from 'vitest';
import { buildSchoolSettings, defaultSchoolSettings } from './schoolSettings';
import {
  emptyProfileForm,
  invalidCuiMessage,
  profileBounds,
  profileLengthMessages,
  profileValues,
  schoolNameTooShortMessage,
  settingsForSave,
  validateProfile,
  type ProfileForm
} from './profileForm';
import { duplicateServiceMessage, newServiceForm, serviceNameTooShortMessage, serviceValues, validateServiceForm } from './serviceForm';
import { newPresetForm, percentTotal, planSumsTo100, presetMessages, presetValues, validatePresetForm, withAddedInstallment, type InstallmentField } from './presetForm';
import { checkSchoolImageFile, imageMessages, schoolImageObjectName } from './brandingImages';
import { contractChoices } from '$lib/documents/documentKinds';
import { LICENSE_CATEGORY_CODES } from '$lib/helpers/licenceCategories';

describe('school settings record', () => {
  it('is all defaults for a school without settings or with something that is not a record', () => {
    for (const stored of [null, undefined, 'x', 42, []]) expect(buildSchoolSettings(stored)).toEqual(defaultSchoolSettings());
    expect(Object.keys(buildSchoolSettings(null))).toEqual([
      'business_hours',
      'lesson_duration',
      'notifications',
      'invoice_settings',
      'default_category',
      'default_category_id',
      'group_settings'
    ]);
    expect(defaultSchoolSettings().business_hours.sunday).toEqual({ open: '09:00', close: '14:00', closed: true });
  });

  it.each([
    [
      'one stored member of one group',
      { group_settings: { max_students_per_group: 12 } },
      (s: ReturnType<typeof defaultSchoolSettings>) => {
        expect(s.group_settings).toEqual({ max_students_per_group: 12, auto_create_groups: true });
        expect(s.invoice_settings).toEqual(defaultSchoolSettings().invoice_settings);
      }
    ],
    [
      'a stored day replaces the default day whole',
      { business_hours: { monday: { open: '10:00', close: '12:00' } } },
      (s: ReturnType<typeof defaultSchoolSettings>) => {
        expect(s.business_hours.monday).toEqual({ open: '10:00', close: '12:00' });
        expect(s.business_hours.monday.closed).toBeFalsy();
        expect(s.business_hours.tuesday).toEqual({ open: '08:00', close: '18:00', closed: false });
      }
    ],
    [
      'empty default service code and id fall back',
      { default_category: '', default_category_id: '' },
      (s: ReturnType<typeof defaultSchoolSettings>) => {
        expect(s.default_category).toBe('B');
        expect(s.default_category_id).toBe('');
      }
    ],
    [
      'stored default service kept; numbers stored as null stay null',
      { default_category: 'BE', default_category_id: 'id-1', notifications: { remind_payment_due_days: null } },
      (s: ReturnType<typeof defaultSchoolSettings>) => {
        expect(s.default_category).toBe('BE');
        expect(s.default_category_id).toBe('id-1');
        expect(s.notifications.remind_payment_due_days).toBeNull();
        expect(s.notifications.remind_medical_expiry_days).toBe(30);
      }
    ]
  ])('%s', (_name, stored, check) => {
    check(buildSchoolSettings(stored));
  });

  it('never shares members between records, so one school never shows what another set', () => {
    const stored = { group_settings: { max_students_per_group: 12 }, business_hours: { friday: { open: '07:00', close: '20:00', closed: false } } };
    const first = buildSchoolSettings(stored);
    first.group_settings.max_students_per_group = 99;
    first.business_hours.friday.open = '06:00';
    first.business_hours.monday.open = '06:00';
    expect(stored.group_settings.max_students_per_group).toBe(12);
    expect(stored.business_hours.friday.open).toBe('07:00');
    expect(buildSchoolSettings(null).business_hours.monday.open).toBe('08:00');
  });
});

describe('school profile form', () => {
  const form = (changes: Partial<ProfileForm>): ProfileForm => ({ ...emptyProfileForm(), name: 'Școala Test', cui: 'RO123', ...changes });

  // Each printed field holds its bound in letters (a diacritic counts once, blanks around do
  // not count) and refuses one more.
  it.each(Object.entries(profileBounds))('%s is bounded', (field, bound) => {
    const at = 'Ș'.repeat(bound.max);
    expect(profileLengthMessages(form({ [field]: ` ${at} ` }))).toEqual({});
    expect(profileLengthMessages(form({ [field]: at + 'a' }))).toEqual({ [field]: bound.message });
  });

  it.each([
    [{ name: 'A' }, schoolNameTooShortMessage],
    [{ name: '   A  ' }, schoolNameTooShortMessage],
    [{ name: 'AB' }, null],
    [{ cui: ' ro12345678 ' }, null],
    [{ cui: '12' }, null],
    [{ cui: '1' }, invalidCuiMessage],
    [{ cui: 'RO 123' }, invalidCuiMessage],
    [{ cui: '12345678901' }, invalidCuiMessage],
    [{ cui: 'RO12A45' }, invalidCuiMessage],
    [{ name: 'A', cui: 'x' }, schoolNameTooShortMessage]
  ])('%j → %s', (changes, expected) => {
    expect(validateProfile(form(changes))).toBe(expected);
  });

  it('writes trimmed texts, an upper-case fiscal code without an added RO, and null for empty optional names', () => {
    const values = profileValues(
      form({
        name: '  Școala Nouă ',
        address: ' Str. Mare 1 ',
        phone: '',
        email: ' office@scoala.ro ',
        cui: ' ro12345678 ',
        reg_com: ' J12/1/2020 ',
        authorization_number: '  ',
        director_name: ' Ion Pop ',
        manager_name: '',
        secretary_name: ' Ana '
      }),
      defaultSchoolSettings()
    );
    expect(values).toEqual({
      name: 'Școala Nouă',
      address: 'Str. Mare 1',
      phone: '',
      email: 'office@scoala.ro',
      cui: 'RO12345678',
      reg_com: 'J12/1/2020',
      authorization_number: null,
      director_name: 'Ion Pop',
      manager_name: null,
      secretary_name: 'Ana',
      settings: defaultSchoolSettings()
    });
    expect(profileValues(form({ cui: '12345678' }), defaultSchoolSettings()).cui).toBe('12345678');
  });

  it('takes the default service code from the chosen active service and keeps it when none is chosen', () => {
    const services = [
      { id: 's-b', code: 'B' },
      { id: 's-be', code: 'BE' }
    ];
    const chosen = settingsForSave({ ...defaultSchoolSettings(), default_category_id: 's-be' }, services);
    expect([chosen.default_category, chosen.default_category_id]).toEqual(['BE', 's-be']);
    const cleared = settingsForSave({ ...chosen, default_category_id: '' }, services);
    expect([cleared.default_category, cleared.default_category_id]).toEqual(['BE', '']);
    const gone = settingsForSave({ ...chosen, default_category_id: 'inactive-or-deleted' }, services);
    expect(gone.default_category).toBe('BE');
  });
});

describe('service form', () => {
  const listed = [
    { code: 'B', name: 'Curs Complet' },
    { code: 'B', name: 'Curs Teorie' }
  ];

  it('starts a new service as category B with the usual hours', () => {
    expect(newServiceForm()).toEqual({
      code: 'B',
      name: '',
      base_price: 0,
      theory_hours: 28,
      practical_hours: 30,
      validity_months: 12,
      is_active: true,
      contract_template: 'training_contract'
    });
  });

  it.each([
    ['B', 'Curs Complet', true, duplicateServiceMessage],
    ['B', '  Curs Complet  ', true, duplicateServiceMessage],
    ['B', 'curs complet', true, null],
    ['BE', 'Curs Complet', true, null],
    ['B', 'Curs Complet', false, null],
    ['B', ' X ', true, serviceNameTooShortMessage],
    ['B', 'X', false, serviceNameTooShortMessage]
  ])('code %s name %j creating=%s → %s', (code, name, creating, expected) => {
    expect(validateServiceForm({ ...newServiceForm(), code, name }, listed, creating)).toBe(expected);
  });

  it('writes the name without surrounding blanks and exactly the eight form values', () => {
    const values = serviceValues({ ...newServiceForm(), name: '  Curs Complet ', base_price: 1500.5 });
    expect(Object.keys(values).sort()).toEqual(
      ['base_price', 'code', 'contract_template', 'is_active', 'name', 'practical_hours', 'theory_hours', 'validity_months'].sort()
    );
    expect(values.name).toBe('Curs Complet');
  });

  it('offers the two contracts labelled by their file names, and the 19 licence codes in order', () => {
    expect(contractChoices).toEqual([
      { value: 'training_contract', label: 'Contract Scolarizare' },
      { value: 'supplementary_hours_contract', label: 'Contract Ore Suplimentare' }
    ]);
    expect(LICENSE_CATEGORY_CODES.join(' ')).toBe('AM A1 A2 A B1 B BE C1 C1E C CE D1 D1E D DE D* Tr Tb Tv');
  });
});

describe('payment preset form', () => {
  const plan = (...elements: Array<[string, number | null, number | null]>): InstallmentField[] =>
    elements.map(([label, percent, due_days]) => ({ label, percent, due_days }));
  const withPlan = (installments: InstallmentField[], name = 'Standard') => ({ ...newPresetForm(), name, installments });

  it.each([
    ['the starting plan', withPlan(newPresetForm().installments), null],
    ['33.33 + 33.33 + 33.34', withPlan(plan(['A', 33.33, 0], ['B', 33.33, 30], ['C', 33.34, 60])), null],
    ['blank name', withPlan(plan(['A', 100, 0]), '   '), presetMessages.nameRequired],
    ['blank label', withPlan(plan(['A', 50, 0], [' ', 50, 30])), presetMessages.labelRequired],
    ['emptied percent', withPlan(plan(['A', null, 0], ['B', 100, 30])), presetMessages.percentRange],
    ['120 and -20', withPlan(plan(['A', 120, 0], ['B', -20, 30])), presetMessages.percentRange],
    ['negative days', withPlan(plan(['A', 50, -1], ['B', 50, 30])), presetMessages.negativeDays],
    ['emptied days', withPlan(plan(['A', 50, null], ['B', 50, 30])), presetMessages.negativeDays],
    ['33.33 three times', withPlan(plan(['A', 33.33, 0], ['B', 33.33, 30], ['C', 33.33, 60])), presetMessages.sumNot100],
    ['empty plan', withPlan([]), presetMessages.sumNot100],
    ['100 and 0', withPlan(plan(['A', 100, 0], ['B', 0, 30])), presetMessages.percentNotPositive]
  ])('%s', (_name, form, expected) => {
    expect(validatePresetForm(form)).toBe(expected);
  });

  it('keeps the submit button waiting for a sum within 0.01 of 100', () => {
    expect(planSumsTo100(plan(['A', 33.33, 0], ['B', 33.33, 0], ['C', 33.34, 0]))).toBe(true);
    expect(planSumsTo100(plan(['A', 33.33, 0], ['B', 33.33, 0], ['C', 33.33, 0]))).toBe(false);
    expect(percentTotal(plan(['A', 30, 0], ['B', null, 0])).toFixed(2)).toBe('30.00');
    expect(planSumsTo100([])).toBe(false);
  });

  it('labels an added element after the plan length, and writes an empty description as null', () => {
    const added = withAddedInstallment(newPresetForm().installments);
    expect(added.map((element) => element.label)).toEqual(['Avans', 'Rata 1', 'Rata 2', 'Rata 3']);
    expect(added[3]).toEqual({ label: 'Rata 3', percent: 0, due_days: 0 });
    expect(presetValues({ ...newPresetForm(), name: ' Plan ' })).toMatchObject({ name: ' Plan ', description: null, is_default: false });
    expect(presetValues({ ...newPresetForm(), name: 'P', description: 'două rate' }).description).toBe('două rate');
  });
});

describe('branding image files', () => {
  it.each([
    [{ type: 'image/png', size: 2097152 }, null],
    [{ type: 'image/png', size: 2097153 }, imageMessages.tooLarge],
    [{ type: 'image/jpeg', size: 10 }, imageMessages.notPng],
    [{ type: '', size: 10 }, imageMessages.notPng]
  ])('%j → %s', (file, expected) => {
    expect(checkSchoolImageFile(file)).toBe(expected);
  });

  it('stores each kind in the school folder', () => {
    expect(schoolImageObjectName('0d7c', 'logo')).toBe('0d7c/logo.png');
    expect(schoolImageObjectName('0d7c', 'stamp')).toBe('0d7c/stamp.png');
  });
});
