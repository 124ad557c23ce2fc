// Enrolment rules that need no backend: statuses, vehicles and trailers, the default enrolment,
// and the withdrawal preview's arithmetic.
import { fromBani, toBani } from '$lib/helpers/money';

export type EnrollmentStatus = 'active' | 'pending' | 'completed' | 'suspended' | 'withdrawn';

export const enrollmentStatusLabels: Record<EnrollmentStatus, string> = {
  active: 'Activ',
  pending: 'În așteptare',
  completed: 'Finalizat',
  suspended: 'Suspendat',
  withdrawn: 'Retras'
};

/** The statuses a form may choose; "withdrawn" is reached only through the withdrawal. */
export const editableEnrollmentStatuses: EnrollmentStatus[] = ['active', 'pending', 'completed', 'suspended'];

export const trailerCategories: readonly string[] = ['BE', 'C1E', 'CE', 'D1E', 'DE', 'Tr'];

export function needsTrailer(categoryCode: string | null | undefined): boolean {
  return !!categoryCode && trailerCategories.includes(categoryCode);
}

/** A vehicle of one category may train a service: the same code, or the code with "E" added. */
export function vehicleFits(vehicleCategory: string | null | undefined, serviceCode: string | null | undefined): boolean {
  if (!vehicleCategory || !serviceCode) return true;
  if (vehicleCategory === serviceCode) return true;
  return serviceCode.length > 1 && serviceCode.endsWith('E') && vehicleCategory === serviceCode.slice(0, -1);
}

export type VehicleAssignment =
  | { error: string; vehicle_id?: undefined; trailer_id?: undefined }
  | { error: null; vehicle_id: string | null; trailer_id: string | null };

export function vehicleAssignment(
  serviceCode: string | null | undefined,
  vehicleId: string | null | undefined,
  trailerId: string | null | undefined,
  vehicleCategory: string | null | undefined,
  check: boolean
): VehicleAssignment {
  if (check && vehicleId && !vehicleFits(vehicleCategory, serviceCode)) {
    return {
      error: `Autovehiculul selectat (categoria ${vehicleCategory}) nu poate fi folosit pentru categoria ${serviceCode}.`
    };
  }
  return {
    error: null,
    vehicle_id: vehicleId || null,
    trailer_id: needsTrailer(serviceCode) ? trailerId || null : null
  };
}

/** The enrolment a page may take without asking: the only one not withdrawn. */
export function pickDefaultEnrollment(enrollments: ReadonlyArray<{ id: string; status: string }>): {
  id: string | null;
  needsChoice: boolean;
} {
  const open = enrollments.filter((row) => row.status !== 'withdrawn');
  if (open.length === 1) return { id: open[0].id, needsChoice: false };
  return { id: null, needsChoice: open.length > 1 };
}

/**
 * The codes of a student's active services, in enrolment-date order (ties by id) and each once:
 * what the student file's header names under "Categorie:".
 */
export function activeServiceCodes(
  enrollments: ReadonlyArray<{ id: string; status: string | null; enrollment_date: string | null; category?: unknown }>
): string[] {
  const active = enrollments
    .filter((row) => row.status === 'active')
    .sort((a, b) => {
      const left = a.enrollment_date;
      const right = b.enrollment_date;
      // As the database orders them: an enrolment without a date comes last.
      if (left !== right) return left === null ? 1 : right === null ? -1 : left < right ? -1 : 1;
      return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
    });
  const codes: string[] = [];
  for (const row of active) {
    const code = (row.category as { code?: string | null } | null | undefined)?.code;
    if (code && !codes.includes(code)) codes.push(code);
  }
  return codes;
}

export interface PreviewInstallmentRow {
  id: string;
  installment_number: number;
  amount: number | string;
  paid_amount: number | string | null;
  status: string;
  due_date: string;
}

export interface WithdrawalPreviewItem {
  id: string;
  installmentNumber: number;
  dueDate: string;
  cancelAmount: number;
  split: boolean;
}

export interface WithdrawalPreview {
  paidTotal: number;
  cancelTotal: number;
  items: WithdrawalPreviewItem[];
}

/** What a withdrawal keeps (paid) and cancels (the unpaid rest), in whole bani. */
export function computeWithdrawalPreview(rows: readonly PreviewInstallmentRow[]): WithdrawalPreview {
  let paidBani = 0;
  let cancelBani = 0;
  const items: WithdrawalPreviewItem[] = [];
  for (const row of rows) {
    if (row.status === 'cancelled') continue;
    const amount = toBani(Number(row.amount ?? 0));
    const paid = toBani(Number(row.paid_amount ?? 0));
    paidBani += paid;
    if (paid >= amount) continue;
    cancelBani += amount - paid;
    items.push({
      id: row.id,
      installmentNumber: row.installment_number,
      dueDate: row.due_date,
      cancelAmount: fromBani(amount - paid),
      split: paid > 0
    });
  }
  return { paidTotal: fromBani(paidBani), cancelTotal: fromBani(cancelBani), items };
}
