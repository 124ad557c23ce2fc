// The file name of a generated document: last name, first name, kind, date and 8 random characters.
import { documentFileBaseName } from './documentKinds';

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** Letters without their accents; every character outside A-Z, a-z and 0-9 as "_". */
export function asciiFileNamePart(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9]/g, '_');
}

/** For example Popescu_Ionescu_Stefan_Contract_Scolarizare_20260305_1a2b3c4d.pdf. */
export function documentOutputFileName(
  lastName: string,
  firstName: string,
  typeName: string,
  today: Date = new Date(),
  uuid: string = crypto.randomUUID()
): string {
  const date = `${today.getFullYear()}${pad2(today.getMonth() + 1)}${pad2(today.getDate())}`;
  return `${asciiFileNamePart(lastName)}_${asciiFileNamePart(firstName)}_${documentFileBaseName(typeName)}_${date}_${uuid.slice(0, 8)}.pdf`;
}
