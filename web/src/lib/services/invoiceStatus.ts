// The vocabularies of invoices, instalments and payments, and the two invoice status rules.
import { remainingBalance } from '$lib/helpers/money';
import { isBeforeToday, todayISO } from '$lib/helpers/dates';

export type InstallmentStatus = 'pending' | 'paid' | 'overdue' | 'cancelled';
export type InvoiceStatus = 'pending' | 'paid' | 'overdue';
export type PaymentMethod = 'cash' | 'card' | 'transfer' | 'other';
export type DiscountType = 'fixed' | 'percent' | null;

export const statusLabels: Record<InstallmentStatus, string> = {
  pending: 'În așteptare',
  paid: 'Achitat',
  overdue: 'Întârziat',
  cancelled: 'Anulat'
};

/** A stored discount type as it is meant: "percentage" (written by an earlier version) is "percent". */
export function readDiscountType(stored: string | null | undefined): DiscountType {
  if (stored === 'fixed') return 'fixed';
  if (stored === 'percent' || stored === 'percentage') return 'percent';
  return null;
}

export interface StatusInstallment {
  amount?: number | null;
  paid_amount?: number | null;
  due_date?: string | null;
  status?: string | null;
}

/**
 * The invoice list's rule, from due dates and today: nothing left to pay "paid" (an invoice of
 * 0 lei too, as on its own page); no instalments "pending"; an unpaid part of an instalment due
 * before today "overdue"; else "pending".
 */
export function invoiceListStatus(
  totalPrice: number | null | undefined,
  installments: readonly StatusInstallment[],
  today: string = todayISO()
): InvoiceStatus {
  if (remainingBalance(totalPrice, [...installments]) <= 0) return 'paid';
  if (installments.length === 0) return 'pending';
  const overdue = installments.some(
    (row) =>
      row.status !== 'paid' &&
      row.status !== 'cancelled' &&
      Number(row.paid_amount ?? 0) < Number(row.amount ?? 0) &&
      isBeforeToday(row.due_date, today)
  );
  return overdue ? 'overdue' : 'pending';
}

/**
 * The invoice page's rule, from the stored statuses: nothing left to pay "paid"; a stored
 * "overdue" instalment "overdue"; else "pending". It trusts the stored statuses, which only
 * the backend's refresh brings up to date.
 */
export function invoiceDetailStatus(
  totalPrice: number | null | undefined,
  installments: readonly StatusInstallment[]
): InvoiceStatus {
  if (remainingBalance(totalPrice, [...installments]) <= 0) return 'paid';
  if (installments.some((row) => row.status === 'overdue')) return 'overdue';
  return 'pending';
}
