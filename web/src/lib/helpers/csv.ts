// CSV export: one header line of keys, one line per record, comma separated, no BOM.
import { showToast } from '$lib/stores/toasts';
import { saveBlob } from './download';

// A spreadsheet runs a cell that starts with one of these as a formula.
const formulaStart = /^[=+\-@\t\r]/;
// Numbers and amounts as the interface writes them are data, not formulas.
const plainNumber = /^[-+]?\d[\d.,\s]*( ?(RON|%))?$/;

function textField(text: string): string {
  let field = text;
  if (formulaStart.test(field) && !plainNumber.test(field)) field = `'${field}`;
  if (/[",\r\n]/.test(field)) field = `"${field.replace(/"/g, '""')}"`;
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

/** Offers the records as a CSV download under the given file name. */
export function exportToCSV(rows: ReadonlyArray<Record<string, unknown>>, filename: string): void {
  if (rows.length === 0) {
    showToast('Nu există date de exportat', 'info');
    return;
  }
  saveBlob(new Blob([toCSV(rows)], { type: 'text/csv;charset=utf-8;' }), filename);
}
