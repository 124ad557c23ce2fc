// The Romanian personal numeric code (CNP): parsing and checking.
import { cnpCountyName } from './counties';
import { isoDateYearsAgo } from './dates';

export interface ParsedCNP {
  birthDate: Date; // midnight UTC of the birth day
  sex: 'M' | 'F';
  county: string;
  isValid: boolean; // the control digit is right
}

const WEIGHTS = [2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9];
const thirteenDigits = /^\d{13}$/;

export function isCnpChecksumValid(cnp: string): boolean {
  if (!thirteenDigits.test(cnp)) return false;
  let sum = 0;
  for (let i = 0; i < 12; i += 1) sum += Number(cnp[i]) * WEIGHTS[i];
  let control = sum % 11;
  if (control === 10) control = 1;
  return control === Number(cnp[12]);
}

function utcDay(year: number, month: number, day: number): Date | null {
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  return date;
}

/** Parses a CNP; null when it is not 13 digits, has sex digit 0 or names no real day. */
export function parseCNP(cnp: string, now: Date = new Date()): ParsedCNP | null {
  if (typeof cnp !== 'string' || !thirteenDigits.test(cnp)) return null;
  const s = Number(cnp[0]);
  const yy = Number(cnp.slice(1, 3));
  const mm = Number(cnp.slice(3, 5));
  const dd = Number(cnp.slice(5, 7));
  let century: number;
  let sex: 'M' | 'F';
  switch (s) {
    case 1: case 2:
      century = 1900; sex = s === 1 ? 'M' : 'F'; break;
    case 3: case 4:
      century = 1800; sex = s === 3 ? 'M' : 'F'; break;
    case 5: case 6:
      century = 2000; sex = s === 5 ? 'M' : 'F'; break;
    case 7: case 8: case 9: {
      // Residents: the century is the one that does not put the birth in the future.
      const in2000s = new Date(0);
      in2000s.setUTCFullYear(2000 + yy, mm - 1, dd);
      century = in2000s.getTime() > now.getTime() ? 1900 : 2000;
      sex = s === 8 ? 'F' : 'M';
      break;
    }
    default:
      return null;
  }
  const birthDate = utcDay(century + yy, mm, dd);
  if (!birthDate) return null;
  return { birthDate, sex, county: cnpCountyName(cnp.slice(7, 9)), isValid: isCnpChecksumValid(cnp) };
}

/** A Romanian message for an unacceptable CNP, or null when it is acceptable. */
export function validateCNP(cnp: string, today: Date = new Date()): string | null {
  if (!cnp || !thirteenDigits.test(cnp)) return 'CNP invalid (trebuie să conțină 13 cifre)';
  if (cnp[0] === '0') return 'CNP invalid (prima cifră este incorectă)';
  const parsed = parseCNP(cnp, today);
  if (!parsed) return 'CNP invalid: dată invalidă din CNP';
  const todayUtcMidnight = Date.UTC(today.getFullYear(), today.getMonth(), today.getDate());
  const birth = parsed.birthDate;
  if (birth.getTime() > todayUtcMidnight) return 'CNP invalid: data nașterii din CNP este în viitor';
  // The same age rule as the birth-date field: born from today − 100 years to today − 14 years.
  const birthISO = birth.toISOString().slice(0, 10);
  if (birthISO > isoDateYearsAgo(14, today)) return 'CNP invalid: vârsta minimă este 14 ani';
  if (birthISO < isoDateYearsAgo(100, today)) return 'CNP invalid: vârsta maximă este 100 de ani';
  if (!parsed.isValid) return 'CNP invalid (cifra de control incorectă)';
  return null;
}
