// The invoice page's figures: paid total, progress, the due-date note of an instalment and
// the progress bar's look.
import { fromBani, percentOf, remainingBalance, toBani } from '$lib/helpers/money';
import { invoiceDetailStatus, type InvoiceStatus } from '$lib/services/invoiceStatus';
import type { InvoiceInstallment } from '$lib/services/invoices';

export interface InvoiceFigures {
  paid: number;
  remaining: number;
  progress: number;
  status: InvoiceStatus;
}

/**
 * Progress is the part paid of what is owed: what was paid plus what is left, so the unpaid
 * part of a cancelled instalment is owed by no one and counts neither way. Nothing left to pay
 * is 100 %, as the status says "paid"; something left never rounds up to 100 %.
 */
export function invoiceFigures(totalPrice: number, installments: readonly InvoiceInstallment[]): InvoiceFigures {
  const paidBani = installments.reduce((sum, row) => sum + toBani(Number(row.paid_amount ?? 0)), 0);
  const remaining = remainingBalance(totalPrice, [...installments]);
  const remainingBani = toBani(remaining);
  const progress = remainingBani <= 0 ? 100 : Math.min(99, percentOf(paidBani, paidBani + remainingBani));
  return {
    paid: fromBani(paidBani),
    remaining,
    progress,
    status: invoiceDetailStatus(totalPrice, installments)
  };
}

const dayWord = (n: number) => (n === 1 ? 'zi' : 'zile');

/**
 * The note after a due date: "(3 zile)" in orange when a pending instalment is due within a
 * week, "(întârziat 40 zile)" in red when an unpaid one is past due; else none.
 */
export function dueNote(row: { status: string }, days: number): { text: string; late: boolean } | null {
  if (!Number.isFinite(days)) return null;
  if (days >= 1 && days <= 7 && row.status === 'pending') return { text: `(${days} ${dayWord(days)})`, late: false };
  if (days < 0 && row.status !== 'paid' && row.status !== 'cancelled') {
    return { text: `(întârziat ${-days} ${dayWord(-days)})`, late: true };
  }
  return null;
}

export function progressBarClass(percent: number): string {
  if (percent >= 100) return 'bg-green-500';
  if (percent > 0) return 'bg-blue-500';
  return 'bg-gray-300';
}

// Widths as classes, in steps of 5 %: the page's security policy admits no style attributes.
const widths = [
  'w-0', 'w-[5%]', 'w-[10%]', 'w-[15%]', 'w-[20%]', 'w-[25%]', 'w-[30%]', 'w-[35%]', 'w-[40%]', 'w-[45%]', 'w-[50%]',
  'w-[55%]', 'w-[60%]', 'w-[65%]', 'w-[70%]', 'w-[75%]', 'w-[80%]', 'w-[85%]', 'w-[90%]', 'w-[95%]', 'w-full'
];

export function widthClass(percent: number): string {
  const step = Math.max(0, Math.min(20, Math.round(percent / 5)));
  return widths[step];
}
