// Papers that need attention: an expiry date, read as midnight UTC of that day, compared
// with an instant (now, or now plus a warning window of whole 24-hour days).
import { parseCalendarDate } from '$lib/helpers/dates';

const MS_PER_DAY = 86_400_000;
export const attentionWindowDays = 30;

/** Midnight UTC of an ISO date, in milliseconds; null without a readable date. */
export function utcMidnightOf(dateText: string | null | undefined): number | null {
  const date = parseCalendarDate(dateText);
  return date ? Date.UTC(date.year, date.month - 1, date.day) : null;
}

/** The date's midnight UTC already lies before the instant. */
export function hasExpired(dateText: string | null | undefined, now: Date = new Date()): boolean {
  const at = utcMidnightOf(dateText);
  return at !== null && at < now.getTime();
}

/** Some of the dates expire before now plus the window (expired ones included). */
export function expiresWithin(dates: ReadonlyArray<string | null | undefined>, now: Date = new Date(), days = attentionWindowDays): boolean {
  const limit = now.getTime() + days * MS_PER_DAY;
  return dates.some((text) => {
    const at = utcMidnightOf(text);
    return at !== null && at < limit;
  });
}
