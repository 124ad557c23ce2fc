// An invoice from a payment preset: the price after a discount, and its instalments from the
// preset, split in whole bani with the remainder on the last so that they add up to the price
// exactly. Every page that creates an invoice from a preset builds it with `invoicePlan`.
import { parseCalendarDate } from '$lib/helpers/dates';
import { computeDueDates, fromBani, splitInstallments, toBani, type PresetInstallment } from '$lib/helpers/money';
import type { NewInstallment, NewInvoice } from '$lib/services/invoices';

export type DiscountKind = 'percentage' | 'fixed';

export interface DiscountChoice {
  enabled: boolean;
  kind: DiscountKind;
  value: number | null;
}

/** The discount's amount in RON: none unless ticked and above 0. */
export function discountAmount(base: number, discount: DiscountChoice): number {
  const value = Number(discount.value ?? 0);
  if (!discount.enabled || !(value > 0)) return 0;
  const amount = discount.kind === 'percentage' ? (base * value) / 100 : value;
  return fromBani(Math.min(toBani(amount), toBani(base)));
}

/** The price to pay: never below 0, in whole bani. */
export function finalPrice(base: number, discount: DiscountChoice): number {
  return fromBani(Math.max(0, toBani(base) - toBani(discountAmount(base, discount))));
}

/** The stored discount columns: a type only when a discount above 0 applies. */
export function storedDiscount(discount: DiscountChoice, reason: string): {
  discountType: 'percent' | 'fixed' | null;
  discountValue: number;
  discountReason: string | null;
} {
  const value = Number(discount.value ?? 0);
  if (!discount.enabled || !(value > 0)) return { discountType: null, discountValue: 0, discountReason: null };
  return {
    discountType: discount.kind === 'percentage' ? 'percent' : 'fixed',
    discountValue: value,
    discountReason: reason.trim() === '' ? null : reason.trim()
  };
}

/**
 * One instalment per preset element, due the start date plus its days. A price of 0 has
 * nothing to pay and gets no instalments.
 */
export function planInstallments(price: number, plan: PresetInstallment[], startDate: string): NewInstallment[] {
  if (toBani(price) <= 0) return [];
  const amounts = splitInstallments(price, plan);
  const dueDates = computeDueDates(startDate, plan);
  return amounts.map((amount, index) => ({ amount, due_date: dueDates[index] }));
}

/** The invoice columns a preset and a discount decide. */
export type InvoicePlan = Pick<
  NewInvoice,
  'basePrice' | 'discountType' | 'discountValue' | 'discountReason' | 'totalPrice' | 'paymentPresetId' | 'installments'
>;

export const noDiscount: DiscountChoice = { enabled: false, kind: 'percentage', value: null };

/**
 * The money of an invoice from a preset: the base price, the stored discount, the price after it,
 * and the instalments due from the start date. A start date that cannot be read gives no
 * instalments (the backend then refuses an invoice with something to pay).
 */
export function invoicePlan(input: {
  basePrice: number;
  discount?: DiscountChoice;
  discountReason?: string | null;
  preset: { id: string | null; installments: readonly PresetInstallment[] };
  startDate: string;
}): InvoicePlan {
  const discount = input.discount ?? noDiscount;
  const totalPrice = finalPrice(input.basePrice, discount);
  const readable = parseCalendarDate(input.startDate) !== null;
  return {
    basePrice: input.basePrice,
    ...storedDiscount(discount, input.discountReason ?? ''),
    totalPrice,
    paymentPresetId: input.preset.id,
    installments: readable ? planInstallments(totalPrice, [...input.preset.installments], input.startDate) : []
  };
}
