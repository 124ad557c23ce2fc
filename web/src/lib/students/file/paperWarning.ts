// The student file's warning band for the medical certificate and the identity document.
// Each date counts from the start of its day in UTC and is compared with the current instant.
import { formatDateRo, parseCalendarDate } from '$lib/helpers/dates';

const EXPIRING_WINDOW_MS = 2_592_000_000; // 30 days

export interface PaperWarning {
  level: 'expired' | 'expiring';
  message: string;
}

type PaperState = 'expired' | 'expiring' | null;

function paperState(date: string | null | undefined, now: number): PaperState {
  const day = parseCalendarDate(date);
  if (!day) return null;
  const start = Date.UTC(day.year, day.month - 1, day.day);
  if (start < now) return 'expired';
  if (start > now && start < now + EXPIRING_WINDOW_MS) return 'expiring';
  return null;
}

/** The band to show, or null. An expired paper hides the other's coming expiry. */
export function paperWarning(
  medicalValidUntil: string | null | undefined,
  idExpiry: string | null | undefined,
  now: Date = new Date()
): PaperWarning | null {
  const medical = paperState(medicalValidUntil, now.getTime());
  const id = paperState(idExpiry, now.getTime());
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
