// The vehicle dialog's form: a new vehicle's values, the plate rule, the date refusals and
// what a save writes.
import { LICENSE_CATEGORY_CODES } from '$lib/helpers/licenceCategories';
import { filterCategoryCodes } from '$lib/helpers/tables';
import { isRomanianPlateFormat, isValidRegistrationNumber, normalizePlate } from '$lib/helpers/validators';
import type { VehicleRow } from '$lib/services/vehicles';
import { expiresWithin, hasExpired } from './expiryAttention';

export interface VehicleForm {
  registration_number: string;
  make: string;
  model: string;
  year: number;
  category: string;
  insurance_expiry: string;
  itp_expiry: string;
  personal_insurance_expiry: string;
  vignette_expiry: string;
  is_active: boolean;
  is_trailer: boolean;
  notes: string;
}

export const invalidPlateMessage = 'Număr de înmatriculare invalid (doar litere și cifre, ex: B-123-ABC)';
export const insuranceRequiredMessage = 'Data de expirare a asigurării este obligatorie';
export const itpRequiredMessage = 'Data de expirare a ITP este obligatorie';
export const insuranceExpiredMessage = 'Asigurarea este expirată';
export const itpExpiredMessage = 'ITP este expirat';

export function newVehicleForm(now: Date = new Date()): VehicleForm {
  return {
    registration_number: '', make: '', model: '', year: now.getFullYear(), category: 'B',
    insurance_expiry: '', itp_expiry: '', personal_insurance_expiry: '', vignette_expiry: '',
    is_active: true, is_trailer: false, notes: ''
  };
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function vehicleFormFromRow(row: VehicleRow, now: Date = new Date()): VehicleForm {
  return {
    registration_number: row.registration_number,
    make: text(row.make),
    model: text(row.model),
    year: typeof row.year === 'number' ? row.year : now.getFullYear(),
    category: row.category ?? '',
    insurance_expiry: text(row.insurance_expiry),
    itp_expiry: text(row.itp_expiry),
    personal_insurance_expiry: text(row.personal_insurance_expiry),
    vignette_expiry: text(row.vignette_expiry),
    is_active: row.is_active,
    is_trailer: row.is_trailer,
    notes: text(row.notes)
  };
}

/** 36 model years, from next year down, newest first. */
export function yearChoices(now: Date = new Date()): number[] {
  const first = now.getFullYear() + 1;
  return Array.from({ length: 36 }, (_, i) => first - i);
}

/** Codes of active services, the base code of each "…E" one, plus the extra codes; all codes without services. */
export function vehicleCategoryChoices(activeCodes: readonly string[], extra: ReadonlyArray<string | null | undefined>): string[] {
  return filterCategoryCodes(LICENSE_CATEGORY_CODES, activeCodes, extra.filter((code): code is string => !!code), true);
}

export type PlateCheck = { plate: string; error: string | null; askForeign: boolean };

/**
 * The plate as it will be stored, and whether it is refused or needs confirmation. The
 * unchanged plate of the vehicle being edited is not asked about again.
 */
export function checkPlate(typed: string, storedPlate: string | null): PlateCheck {
  const plate = normalizePlate(typed);
  if (!isValidRegistrationNumber(plate)) return { plate, error: invalidPlateMessage, askForeign: false };
  const askForeign = !isRomanianPlateFormat(plate) && plate !== storedPlate;
  return { plate, error: null, askForeign };
}

export function foreignPlateQuestion(plate: string): string {
  return `Numărul ${plate} nu are formatul românesc (ex: B-123-ABC sau CJ-12-ABC).\nSalvați oricum (număr străin sau vechi)?`;
}

/** The first refusal of the two required dates, or null. */
export function checkVehicleDates(form: Pick<VehicleForm, 'insurance_expiry' | 'itp_expiry'>, now: Date = new Date()): string | null {
  if (!form.insurance_expiry) return insuranceRequiredMessage;
  if (!form.itp_expiry) return itpRequiredMessage;
  if (hasExpired(form.insurance_expiry, now)) return insuranceExpiredMessage;
  if (hasExpired(form.itp_expiry, now)) return itpExpiredMessage;
  return null;
}

export function vehicleValues(form: VehicleForm): Record<string, unknown> {
  const orNull = (value: string): string | null => (value.trim() === '' ? null : value);
  return {
    registration_number: form.registration_number.toUpperCase(),
    make: orNull(form.make.trim()),
    model: orNull(form.model.trim()),
    year: Number(form.year),
    category: form.category || null,
    insurance_expiry: orNull(form.insurance_expiry),
    itp_expiry: orNull(form.itp_expiry),
    personal_insurance_expiry: orNull(form.personal_insurance_expiry),
    vignette_expiry: orNull(form.vignette_expiry),
    is_active: form.is_active,
    is_trailer: form.is_trailer,
    notes: orNull(form.notes)
  };
}

/** Insurance or ITP expires within 30 days (or has expired). */
export function vehicleNeedsAttention(row: Record<string, unknown>, now: Date = new Date()): boolean {
  const date = (value: unknown): string | null => (typeof value === 'string' ? value : null);
  return expiresWithin([date(row.insurance_expiry), date(row.itp_expiry)], now);
}
