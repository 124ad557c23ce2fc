// Length bounds of typed texts. A letter with a diacritic counts once, as the user sees it and
// as the database's char_length counts it.

export interface TextBound {
  max: number;
  message: string;
}

export const characterCount = (value: string): number => [...value].length;

export const fitsIn = (value: string, max: number): boolean => characterCount(value) <= max;

/** Each bounded field whose value, without surrounding blanks, is longer than its bound, with its message. */
export function lengthMessages<K extends string>(values: Readonly<Record<K, string>>, bounds: Readonly<Partial<Record<K, TextBound>>>): Partial<Record<K, string>> {
  const messages: Partial<Record<K, string>> = {};
  for (const field of Object.keys(bounds) as K[]) {
    const bound = bounds[field];
    if (bound && !fitsIn((values[field] ?? '').trim(), bound.max)) messages[field] = bound.message;
  }
  return messages;
}
