// The personal-data filter every usage event passes before it leaves the page.

import type { AnalyticsProperties } from './types';

/** Keys that stay even though they contain a word below ("name"). */
const allowedKeys = new Set(['screen_name', 'event_name', 'table_name', 'file_name']);

/** Words that mark a key as personal (compared in lower case). */
const personalKeyWords = ['email', 'name', 'first_name', 'last_name', 'phone', 'cnp', 'address', 'password', 'token', 'auth'];

/** An e-mail address anywhere in the text, or a text that is only a phone- or CNP-like run of digits. */
function isPersonalValue(value: unknown): boolean {
  return typeof value === 'string' && (value.includes('@') || /^\d{10,13}$/.test(value));
}

function isPersonalKey(key: string): boolean {
  const lower = key.toLowerCase();
  if (allowedKeys.has(lower)) return false;
  return personalKeyWords.some((word) => lower.includes(word));
}

/** The caller's properties without any that may carry personal data. */
export function sanitizeEventProps(properties?: AnalyticsProperties | null): AnalyticsProperties {
  const kept: AnalyticsProperties = {};
  for (const [key, value] of Object.entries(properties ?? {})) {
    if (isPersonalKey(key) || isPersonalValue(value)) continue;
    kept[key] = value;
  }
  return kept;
}
