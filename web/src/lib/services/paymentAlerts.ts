// Per-student payment alerts: unpaid instalments overdue or due within 7 days, cached for
// 5 minutes per school.
import { derived, get, writable } from 'svelte/store';
import { dayNumberOf, localDayNumber } from '$lib/helpers/dates';
import { fromBani, toBani } from '$lib/helpers/money';
import { error as logError } from '$lib/helpers/logger';
import { fetchAllRows } from './schoolRows';

export type PaymentAlertLevel = 'overdue' | 'upcoming';

export interface AlertInstallment {
  id: string;
  installment_number: number;
  amount: number;
  paid_amount: number;
  due_date: string;
  remaining: number;
}

export interface PaymentAlert {
  level: PaymentAlertLevel;
  worstInstallment: AlertInstallment;
  unpaidInstallments: AlertInstallment[];
}

export interface AlertSourceRow {
  id: string;
  installment_number: number;
  amount: number | string;
  paid_amount: number | string | null;
  due_date: string;
  status?: string | null;
  student_invoices: { student_id: string } | null;
}

export const ALERT_WINDOW_DAYS = 7;
export const ALERTS_CACHE_MS = 300_000;

/**
 * Groups the unpaid instalments by student. The window is counted in calendar days
 * (due date at most today + 7 days), so a clock change inside it moves nothing.
 */
export function computePaymentAlerts(rows: readonly AlertSourceRow[], now: Date = new Date()): Record<string, PaymentAlert> {
  const today = localDayNumber(now);
  const limit = today + ALERT_WINDOW_DAYS;
  const kept: Array<{ studentId: string; overdue: boolean; day: number; entry: AlertInstallment }> = [];
  for (const row of rows) {
    const studentId = row.student_invoices?.student_id;
    if (!studentId) continue;
    const amount = Number(row.amount ?? 0);
    const paid = Number(row.paid_amount ?? 0);
    const remainingBani = toBani(amount) - toBani(paid);
    if (remainingBani <= 0) continue;
    const day = dayNumberOf(row.due_date);
    if (day === null || day > limit) continue;
    kept.push({
      studentId,
      overdue: day < today,
      day,
      entry: {
        id: row.id,
        installment_number: row.installment_number,
        amount,
        paid_amount: paid,
        due_date: row.due_date,
        remaining: fromBani(remainingBani)
      }
    });
  }
  // Due-date order; equal dates keep the order they came in.
  kept.sort((a, b) => a.day - b.day);

  const alerts: Record<string, PaymentAlert> = {};
  for (const { studentId, overdue, entry } of kept) {
    const alert = alerts[studentId];
    if (!alert) {
      alerts[studentId] = { level: overdue ? 'overdue' : 'upcoming', worstInstallment: entry, unpaidInstallments: [entry] };
      continue;
    }
    alert.unpaidInstallments.push(entry);
    if (overdue && alert.level !== 'overdue') {
      alert.level = 'overdue';
      alert.worstInstallment = entry;
    }
  }
  return alerts;
}

export interface PaymentStatusState {
  alerts: Record<string, PaymentAlert>;
  loading: boolean;
  error: string | null;
  lastFetch: number | null;
  schoolId: string | null;
}

const initialState = (): PaymentStatusState => ({ alerts: {}, loading: false, error: null, lastFetch: null, schoolId: null });

/** The school's open instalments of live invoices, every page of them, in due-date order. */
async function readOpenInstallments(schoolId: string): Promise<AlertSourceRow[]> {
  const rows = await fetchAllRows<AlertSourceRow>(
    'payment_schedule',
    schoolId,
    'id, installment_number, amount, paid_amount, due_date, status, student_invoices!inner(student_id)',
    (query) => query.in('status', ['pending', 'overdue']).is('student_invoices.deleted_at', null)
  );
  return rows.sort((a, b) => (a.due_date < b.due_date ? -1 : a.due_date > b.due_date ? 1 : 0));
}

function createPaymentStatusStore() {
  const state = writable<PaymentStatusState>(initialState());

  return {
    subscribe: state.subscribe,

    /** Reads the school's alerts unless the cached ones are younger than 5 minutes; never throws. */
    async fetch(schoolId: string, force = false): Promise<void> {
      const current = get(state);
      if (!force && current.lastFetch !== null && current.schoolId === schoolId && Date.now() - current.lastFetch < ALERTS_CACHE_MS) {
        return;
      }
      state.update((s) => ({ ...s, loading: true, error: null }));
      try {
        const rows = await readOpenInstallments(schoolId);
        state.set({ alerts: computePaymentAlerts(rows), loading: false, error: null, lastFetch: Date.now(), schoolId });
      } catch (caught) {
        logError('paymentStatusStore: Error fetching payment status:', caught);
        const message = (caught as { message?: unknown })?.message;
        state.update((s) => ({
          ...s,
          loading: false,
          error: typeof message === 'string' && message !== '' ? message : 'Eroare la verificarea plăților'
        }));
      }
    },

    /** The next fetch reads again. */
    invalidate(): void {
      state.update((s) => ({ ...s, lastFetch: null }));
    },

    clear(): void {
      state.set(initialState());
    }
  };
}

export const paymentStatusStore = createPaymentStatusStore();

/** A function from a student id to that student's alert, or null. */
export const getStudentPaymentAlert = derived(
  paymentStatusStore,
  ($state) =>
    (studentId: string): PaymentAlert | null =>
      $state.alerts[studentId] ?? null
);
