// The student file's warning band for the medical certificate and the identity document.
// Each date is valid through its whole local day.
import { formatDateRo, validityDaysLeft } from '$lib/helpers/dates';

const EXPIRING_WINDOW_DAYS = 30;

export interface PaperWarning {
  level: 'expired' | 'expiring';
  message: string;
}

type PaperState = 'expired' | 'expiring' | null;

function paperState(date: string | null | undefined, now: Date): PaperState {
  const left = validityDaysLeft(date, now);
  if (left === null) return null;
  if (left < 0) return 'expired';
  return left <= EXPIRING_WINDOW_DAYS ? 'expiring' : null;
}

/** The band to show, or null. An expired paper hides the other's coming expiry. */
export function paperWarning(
  medicalValidUntil: string | null | undefined,
  idExpiry: string | null | undefined,
  now: Date = new Date()
): PaperWarning | null {
  const medical = paperState(medicalValidUntil, now);
  const id = paperState(idExpiry, now);
  if (medical === 'expired' || id === 'expired') {
    if (medical === 'expired' && id === 'expired') {
      return { level: 'expired', message: 'Certificatul medical și cartea de identitate au expirat' };
    }
    if (medical === 'expired') return { level: 'expired', message: `Certificatul medical a expirat la ${formatDateRo(medicalValidUntil)}` };
    return { level: 'expired', message: `Cartea de identitate a expirat la ${formatDateRo(idExpiry)}` };
  }
  if (medical === 'expiring' && id === 'expiring') {
    return { level: 'expiring', message: 'Certificatul medical și cartea de identitate expiră în curând' };
  }
  if (medical === 'expiring') return { level: 'expiring', message: `Certificatul medical expiră în curând (${formatDateRo(medicalValidUntil)})` };
  if (id === 'expiring') return { level: 'expiring', message: `Cartea de identitate expiră în curând (${formatDateRo(idExpiry)})` };
  return null;
}
