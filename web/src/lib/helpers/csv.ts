// CSV export: one header line of keys, one line per record, comma separated. The file starts
// with the UTF-8 byte-order mark, so that a spreadsheet reads ă, ș and ț as they are.
import { showToast } from '$lib/stores/toasts';
import { saveBlob } from './download';

// A spreadsheet runs a cell that starts with one of these (after blanks) as a formula; the
// full-width forms count too.
const formulaStart = /^[\s\u00a0]*[=+\-@\t\r\uff1d\uff0b\uff0d\uff20]/;
// A spreadsheet may split a line at any of these (a Romanian one lists with ";"), so a field
// holding one is quoted and stays one cell.
const separatorOrQuote = /[",;\t\r\n|]/;
// Numbers and amounts as the interface writes them are data, not formulas.
const plainNumber = /^[-+]?\d[\d.,\s]*( ?(RON|%))?$/;

function textField(text: string): string {
  let field = text;
  if (formulaStart.test(field) && !plainNumber.test(field)) field = `'${field}`;
  if (separatorOrQuote.test(field)) field = `"${field.replace(/"/g, '""')}"`;
  return field;
}

function field(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string') return textField(value);
  if (value instanceof Date) return textField(value.toISOString());
  if (typeof value === 'object') return textField(JSON.stringify(value));
  return textField(String(value));
}

export function toCSV(rows: ReadonlyArray<Record<string, unknown>>): string {
  if (rows.length === 0) return '';
  const keys = Object.keys(rows[0]);
  const lines = [keys.map((key) => textField(key)).join(',')];
  for (const row of rows) lines.push(keys.map((key) => field(row[key])).join(','));
  return lines.join('\n');
}

/** The file's whole text: the byte-order mark, then the records. */
export function csvFileText(rows: ReadonlyArray<Record<string, unknown>>): string {
  return `\ufeff${toCSV(rows)}`;
}

/** Offers the records as a CSV download under the given file name. */
export function exportToCSV(rows: ReadonlyArray<Record<string, unknown>>, filename: string): void {
  if (rows.length === 0) {
    showToast('Nu există date de exportat', 'info');
    return;
  }
  saveBlob(new Blob([csvFileText(rows)], { type: 'text/csv;charset=utf-8;' }), filename);
}
