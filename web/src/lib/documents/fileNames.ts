// The file name of a generated document: last name, first name, kind, date and 8 random characters.
import { documentFileBaseName } from './documentKinds';

const pad2 = (n: number): string => String(n).padStart(2, '0');

/**
 * The longest output name, in characters (all ASCII): the file is written beside its target
 * under a temporary name 43 bytes longer, and both must stay within the file system's 255 bytes.
 * The native commands shorten longer names the same way.
 */
export const longestOutputName = 180;
// The student's names keep at least their start, whatever the kind's name.
const shortestNamesPart = 20;

/** Letters without their accents; every character outside A-Z, a-z and 0-9 as "_". */
export function asciiFileNamePart(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9]/g, '_');
}

/**
 * For example Popescu_Ionescu_Stefan_Contract_Scolarizare_20260305_1a2b3c4d.pdf. Long names are
 * cut so that the whole stays within `longestOutputName`: the kind, the date and the random
 * part are always kept.
 */
export function documentOutputFileName(
  lastName: string,
  firstName: string,
  typeName: string,
  today: Date = new Date(),
  uuid: string = crypto.randomUUID()
): string {
  const date = `${today.getFullYear()}${pad2(today.getMonth() + 1)}${pad2(today.getDate())}`;
  const names = `${asciiFileNamePart(lastName)}_${asciiFileNamePart(firstName)}`;
  const rest = `_${documentFileBaseName(typeName)}_${date}_${uuid.slice(0, 8)}.pdf`;
  const kept = names.slice(0, Math.max(shortestNamesPart, longestOutputName - rest.length)).replace(/_+$/, '');
  return kept + rest;
}
