// Placeholders of a template: which keys it uses, and filling them from a data map.
import type { DocumentDataMap } from './records';

// One letter or "_", then letters, digits, "_" or "."; between one or two braces on each side.
const placeholderPattern = /\{\{?([A-Za-z_][A-Za-z0-9_.]*)\}?\}/g;

/** The template's placeholder keys, lower-cased, each once, in the order of first occurrence. */
export function extractPlaceholderKeys(template: string): string[] {
  const keys = new Set<string>();
  for (const match of template.matchAll(placeholderPattern)) keys.add(match[1].toLowerCase());
  return [...keys];
}

/**
 * Replaces each map key between double braces, then between single braces, in the map's order.
 * Values go in as they are (the map holds HTML-ready text). A placeholder whose key is not in
 * the map stays as written, so that staff see what is missing.
 */
export function fillTemplate(template: string, map: DocumentDataMap): string {
  let html = template;
  for (const [key, value] of Object.entries(map)) {
    // A replacer function, so that "$&" and the like in a value are never read as patterns.
    html = html.replaceAll(`{{${key}}}`, () => value).replaceAll(`{${key}}`, () => value);
  }
  return html;
}
