// A value put into a document is escaped exactly once, when it enters the data map.

const replacements: ReadonlyArray<[string, string]> = [
  ['&', '&amp;'],
  ['<', '&lt;'],
  ['>', '&gt;'],
  ['"', '&quot;'],
  ["'", '&#39;']
];

/** The text with its five HTML-special characters as character references (the ampersand first). */
export function escapeHtml(text: string): string {
  let out = text;
  for (const [raw, entity] of replacements) out = out.replaceAll(raw, entity);
  return out;
}
