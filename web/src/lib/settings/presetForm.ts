// The payment preset dialog's form: the starting plan, adding elements and the rules of a save.
import { percentsSumTo100, type PresetInstallment } from '$lib/helpers/money';
import type { PaymentPresetRow, PresetValues } from '$lib/services/paymentPresets';

/** A plan element as its fields hold it: an emptied number field holds null. */
export interface InstallmentField {
  label: string;
  percent: number | null;
  due_days: number | null;
}

export interface PresetForm {
  name: string;
  description: string;
  is_default: boolean;
  installments: InstallmentField[];
}

export const presetMessages = {
  nameRequired: 'Numele este obligatoriu',
  labelRequired: 'Fiecare rată trebuie să aibă o denumire',
  percentRange: 'Procentele trebuie să fie între 0 și 100',
  negativeDays: 'Scadența nu poate fi negativă',
  sumNot100: 'Procentele trebuie să însumeze 100%',
  percentNotPositive: 'Toate procentele trebuie să fie mai mari ca 0'
} as const;

export function newPresetForm(): PresetForm {
  return {
    name: '',
    description: '',
    is_default: false,
    installments: [
      { label: 'Avans', percent: 30, due_days: 0 },
      { label: 'Rata 1', percent: 35, due_days: 30 },
      { label: 'Rata 2', percent: 35, due_days: 60 }
    ]
  };
}

export function presetFormFromRow(row: PaymentPresetRow): PresetForm {
  return {
    name: row.name,
    description: row.description ?? '',
    is_default: row.is_default,
    installments: row.installments.map((element) => ({ ...element }))
  };
}

/** The plan with one more element, "Rata n" for a plan of n elements, 0 % after 0 days. */
export function withAddedInstallment(plan: readonly InstallmentField[]): InstallmentField[] {
  return [...plan, { label: `Rata ${plan.length}`, percent: 0, due_days: 0 }];
}

const isNumber = (value: unknown): value is number => typeof value === 'number' && !Number.isNaN(value);

/** The sum of the percents that are numbers. */
export function percentTotal(plan: readonly InstallmentField[]): number {
  return plan.reduce((sum, element) => sum + (isNumber(element.percent) ? element.percent : 0), 0);
}

/** True when the sum differs from 100 by less than 0.01 (what the submit button waits for). */
export function planSumsTo100(plan: readonly InstallmentField[]): boolean {
  return plan.length > 0 && Math.abs(percentTotal(plan) - 100) < 0.01;
}

/** The first rule a save breaks, or null. */
export function validatePresetForm(form: PresetForm): string | null {
  const plan = form.installments;
  if (form.name.trim() === '') return presetMessages.nameRequired;
  if (plan.some((element) => typeof element.label !== 'string' || element.label.trim() === '')) return presetMessages.labelRequired;
  if (plan.some((element) => !isNumber(element.percent) || element.percent < 0 || element.percent > 100)) return presetMessages.percentRange;
  if (plan.some((element) => !isNumber(element.due_days) || element.due_days < 0)) return presetMessages.negativeDays;
  if (!percentsSumTo100(plan as PresetInstallment[])) return presetMessages.sumNot100;
  if (plan.some((element) => (element.percent as number) <= 0)) return presetMessages.percentNotPositive;
  return null;
}

/** The values a save writes: the name as typed, an empty description as null, the plan as entered. */
export function presetValues(form: PresetForm): PresetValues {
  return {
    name: form.name,
    description: form.description === '' ? null : form.description,
    installments: form.installments.map(({ label, percent, due_days }) => ({ label, percent: percent as number, due_days: due_days as number })),
    is_default: form.is_default
  };
}
