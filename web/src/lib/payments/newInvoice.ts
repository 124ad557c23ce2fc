// The new invoice's rules: the total after the discount, the plan preview (which is also what is
// stored), and the checks before it is created.
import { toBani, type PresetInstallment } from '$lib/helpers/money';
import { finalPrice, invoicePlan, type DiscountChoice } from './paymentStructure';

export type NewInvoiceDiscount = 'fixed' | 'percent' | null;

/** The page's choice of a discount type and value, as the payment structure reads a discount. */
export function newInvoiceDiscount(discountType: NewInvoiceDiscount, discountValue: number | null): DiscountChoice {
  return { enabled: discountType !== null, kind: discountType === 'percent' ? 'percentage' : 'fixed', value: discountValue };
}

/** The price after the discount, in whole bani, never below 0. */
export function invoiceTotal(basePrice: number, discountType: NewInvoiceDiscount, discountValue: number | null): number {
  return finalPrice(basePrice, newInvoiceDiscount(discountType, discountValue));
}

export interface PlanLine {
  installment_number: number;
  label: string;
  percent: number;
  amount: number;
  due_date: string;
}

/**
 * One line per plan element: its label and percent, its share of the total (split in bani, the
 * remainder on the last) and its due date counted in calendar days from the invoice date.
 * Nothing without a plan, a total of 0 or a readable invoice date.
 */
export function planPreview(total: number, plan: readonly PresetInstallment[] | null | undefined, invoiceDate: string): PlanLine[] {
  if (!plan || plan.length === 0) return [];
  const rows = invoicePlan({ basePrice: total, preset: { id: null, installments: plan }, startDate: invoiceDate }).installments;
  return rows.map((row, index) => ({
    installment_number: index + 1,
    label: plan[index].label,
    percent: plan[index].percent,
    amount: row.amount,
    due_date: row.due_date
  }));
}

export interface NewInvoiceCheck {
  studentId: string;
  enrollmentsLoadedForStudent: boolean;
  enrollmentChoiceMissing: boolean;
  categoryId: string;
  presetId: string;
  basePrice: number;
  discountType: NewInvoiceDiscount;
  discountValue: number | null;
}

/** The first check that fails, as the text to show, or null when the invoice may be created. */
export function newInvoiceProblem(form: NewInvoiceCheck): string | null {
  if (!form.studentId) return 'Selectați un cursant';
  if (!form.enrollmentsLoadedForStudent) return 'Înscrierile cursantului nu au putut fi încărcate. Selectați din nou cursantul.';
  if (form.enrollmentChoiceMissing) return 'Selectați înscrierea pentru care se creează structura de plată.';
  if (!form.categoryId) return 'Selectați o categorie';
  if (!form.presetId) return 'Selectați un preset de plată';
  return discountProblem(form.basePrice, form.discountType, form.discountValue);
}

/**
 * Why a discount cannot be given, or null: a value that is not a number, below 0, a percentage
 * above 100 or a fixed sum above the base price (the backend refuses the same).
 */
export function discountProblem(basePrice: number, discountType: NewInvoiceDiscount, discountValue: number | null): string | null {
  if (!discountType) return null;
  const value = Number(discountValue ?? 0);
  if (!Number.isFinite(value)) return 'Introduceți o valoare validă a reducerii';
  if (value < 0) return 'Discountul nu poate fi negativ';
  if (discountType === 'fixed' && toBani(value) > toBani(basePrice)) return 'Discountul nu poate depăși prețul de bază';
  if (discountType === 'percent' && toBani(value) > 10000) return 'Discountul procentual nu poate depăși 100%';
  return null;
}
