// Registration numbers: the next free one after those already given.

/**
 * The number a stored registration number counts as: the text after its first "/" when it
 * has one (so "B/7" counts as 7), else the whole text, read up to its first non-digit.
 * Null when that text does not begin with a digit.
 */
export function registrationNumberValue(text: string | null | undefined): number | null {
  if (typeof text !== 'string') return null;
  const slash = text.indexOf('/');
  const part = (slash >= 0 ? text.slice(slash + 1) : text).trim();
  const match = /^\d+/.exec(part);
  return match ? Number(match[0]) : null;
}

/** The largest stored number plus one, as text; "1" when none reads as a number. */
export function nextRegistrationNumber(numbers: ReadonlyArray<string | null | undefined>): string {
  let largest = 0;
  for (const text of numbers) {
    const value = registrationNumberValue(text);
    if (value !== null && value > largest) largest = value;
  }
  return String(largest + 1);
}
