// The school's payment presets: named instalment plans, at most one of them the default.
// The backend keeps that rule itself: marking one preset the default takes the flag off
// the school's other presets in the same statement.
import { backendClient } from '$lib/session/backendClient';
import type { PresetInstallment } from '$lib/helpers/money';
import { error as logError } from '$lib/helpers/logger';
import { fetchAllRows } from './schoolRows';

export interface PaymentPresetRow {
  id: string;
  school_id: string;
  name: string;
  description: string | null;
  installments: PresetInstallment[];
  is_default: boolean;
  is_active: boolean;
  created_at: string;
  deleted_at?: string | null;
}

export type PresetValues = Pick<PaymentPresetRow, 'name' | 'description' | 'installments' | 'is_default'>;

export const presetNotDeletedMessage = 'Presetul nu a putut fi șters';

/** The school's presets that are not deleted: the default first, then newest first. */
export function getPaymentPresets(schoolId: string): Promise<PaymentPresetRow[]> {
  return fetchAllRows<PaymentPresetRow>('payment_presets', schoolId, '*', undefined, [
    ['is_default', false],
    ['created_at', false]
  ]);
}

/** A new preset, active; answers its id. */
export async function createPaymentPreset(schoolId: string, values: PresetValues): Promise<string> {
  const { data, error } = await backendClient
    .from('payment_presets')
    .insert({ school_id: schoolId, ...values, is_active: true })
    .select('id')
    .single();
  if (error) throw error;
  return (data as { id: string }).id;
}

/**
 * Saves an edited preset. A preset made the default is made active as well: the default is
 * what new plans start from, so it must be on offer.
 */
export async function updatePaymentPreset(id: string, values: PresetValues): Promise<void> {
  const written = values.is_default ? { ...values, is_active: true } : values;
  const { error } = await backendClient.from('payment_presets').update(written).eq('id', id).select('id').single();
  if (error) throw error;
}

/** Turns a preset that is not the default on or off. */
export async function setPaymentPresetActive(id: string, active: boolean): Promise<void> {
  const { error } = await backendClient
    .from('payment_presets')
    .update({ is_active: active })
    .eq('id', id)
    .eq('is_default', false)
    .select('id')
    .single();
  if (error) throw error;
}

/**
 * Deletes a preset softly, only while it is still not the default and still the school's;
 * anything else matches no row and is an error.
 */
export async function deletePaymentPreset(id: string, schoolId: string): Promise<void> {
  const { data, error } = await backendClient
    .from('payment_presets')
    .update({ deleted_at: new Date().toISOString() })
    .eq('id', id)
    .eq('school_id', schoolId)
    .eq('is_default', false)
    .is('deleted_at', null)
    .select('id');
  if (error) throw error;
  if (!data || data.length === 0) throw new Error(presetNotDeletedMessage);
}

/** The school's first active default preset. */
export async function loadDefaultPresetId(schoolId: string): Promise<string | null> {
  const presets = await getPaymentPresets(schoolId);
  return presets.find((preset) => preset.is_active && preset.is_default)?.id ?? null;
}

/** The chosen preset while it is live and active, else the school's active default one, else null. */
export async function readUsablePreset(schoolId: string, presetId: string | null): Promise<PaymentPresetRow | null> {
  if (presetId) {
    const { data } = await backendClient
      .from('payment_presets')
      .select('*')
      .eq('id', presetId)
      .eq('is_active', true)
      .is('deleted_at', null)
      .maybeSingle();
    if (data) return data as PaymentPresetRow;
  }
  const { data, error } = await backendClient
    .from('payment_presets')
    .select('*')
    .eq('school_id', schoolId)
    .eq('is_default', true)
    .eq('is_active', true)
    .is('deleted_at', null)
    .maybeSingle();
  if (error) logError('Error reading the default payment preset:', error);
  return (data as PaymentPresetRow | null) ?? null;
}
