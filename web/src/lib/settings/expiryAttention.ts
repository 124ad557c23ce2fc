// Papers that need attention: an expiry date is valid through its whole local day.
import { validityDaysLeft, validityEnded } from '$lib/helpers/dates';

export const attentionWindowDays = 30;

export const hasExpired = validityEnded;

/** Some of the dates end at most the window of days from today (ended ones included). */
export function expiresWithin(dates: ReadonlyArray<string | null | undefined>, now: Date = new Date(), days = attentionWindowDays): boolean {
  return dates.some((text) => {
    const left = validityDaysLeft(text, now);
    return left !== null && left <= days;
  });
}
