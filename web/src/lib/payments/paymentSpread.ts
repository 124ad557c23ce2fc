// How an amount received is spread over an invoice's unpaid instalments, as the backend will
// book it: earliest due date first, equal dates by instalment number. Money in whole bani.
import { fromBani, toBani, validatePaymentAmount } from '$lib/helpers/money';

export interface SpreadInstallment {
  id: string;
  installment_number: number;
  amount: number | string;
  paid_amount: number | string | null;
  due_date: string;
  status?: string | null;
}

export interface SpreadLine<T extends SpreadInstallment = SpreadInstallment> {
  row: T;
  /** The part of the amount given to this row, in RON. */
  part: number;
  /** The part pays the rest of the row. */
  completes: boolean;
}

/** A row's unpaid remainder in bani. */
export function remainderBani(row: SpreadInstallment): number {
  return toBani(Number(row.amount ?? 0)) - toBani(Number(row.paid_amount ?? 0));
}

/** The rows still to be paid: not cancelled, something left, in booking order. */
export function openInstallments<T extends SpreadInstallment>(rows: readonly T[]): T[] {
  return rows
    .filter((row) => row.status !== 'cancelled' && remainderBani(row) > 0)
    .sort((a, b) => (a.due_date < b.due_date ? -1 : a.due_date > b.due_date ? 1 : a.installment_number - b.installment_number));
}

/** The invoice's total outstanding in RON: the open rows' remainders. */
export function totalOutstanding(rows: readonly SpreadInstallment[]): number {
  return fromBani(openInstallments(rows).reduce((sum, row) => sum + remainderBani(row), 0));
}

/** The amount's message against the total outstanding, or null when it may be recorded. */
export function amountMessage(amount: number | null, rows: readonly SpreadInstallment[]): string | null {
  return validatePaymentAmount(amount, totalOutstanding(rows));
}

/** The lines of the spread; empty while the amount is missing or refused. */
export function spreadPayment<T extends SpreadInstallment>(amount: number | null, rows: readonly T[]): SpreadLine<T>[] {
  if (amount === null || amountMessage(amount, rows) !== null) return [];
  let left = toBani(amount);
  const lines: SpreadLine<T>[] = [];
  for (const row of openInstallments(rows)) {
    if (left <= 0) break;
    const remainder = remainderBani(row);
    const part = Math.min(left, remainder);
    lines.push({ row, part: fromBani(part), completes: part === remainder });
    left -= part;
  }
  return lines;
}

/** The preview is worth showing unless it only pays the chosen row's remainder. */
export function spreadDiffersFromChosen(lines: readonly SpreadLine[], chosen: SpreadInstallment): boolean {
  if (lines.length === 0) return false;
  if (lines.length > 1) return true;
  return lines[0].row.id !== chosen.id || toBani(lines[0].part) !== remainderBani(chosen);
}
