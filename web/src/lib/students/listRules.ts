// The students list's rules: search, status filter, sorting, highlights and count texts.
// Everything works on the cached rows; nothing here asks the backend.
import { formatCurrency } from '$lib/helpers/money';
import { formatDate } from '$lib/helpers/dates';
import { expiryDays } from '$lib/helpers/tables';
import type { PaymentAlert } from '$lib/services/paymentAlerts';
import type { StudentRow } from '$lib/services/students';

export type StudentSortKey = 'name' | 'category' | 'enrollment_date';
export type SortDirection = 'asc' | 'desc';

type ListedStudent = Pick<
  StudentRow,
  'first_name' | 'last_name' | 'cnp' | 'phone' | 'email' | 'status' | 'enrollment_date' | 'student_enrollments'
> &
  Partial<Pick<StudentRow, 'id_expiry_date' | 'medical_certificate_valid_until' | 'criminal_record_valid_until'>>;

/** Trimmed, runs of white space made one space, lower case. Diacritics stay as typed. */
export function normalizeSearch(text: string | null | undefined): string {
  return (text ?? '').trim().replace(/\s+/g, ' ').toLowerCase();
}

const lower = (value: string | null | undefined): string => (value ?? '').trim().toLowerCase();

/** The texts a query is looked for in: both name orders, CNP, phone and e-mail. */
export function searchKeys(row: ListedStudent): string[] {
  const first = lower(row.first_name);
  const last = lower(row.last_name);
  const keys = [`${first} ${last}`, `${last} ${first}`];
  for (const value of [row.cnp, row.phone, row.email]) {
    if (value) keys.push(value.toLowerCase());
  }
  return keys;
}

export function matchesSearch(row: ListedStudent, text: string): boolean {
  const query = normalizeSearch(text);
  return query === '' || searchKeys(row).some((key) => key.includes(query));
}

export function isFilterActive(text: string, status: string): boolean {
  return normalizeSearch(text) !== '' || status !== 'all';
}

// Joins a row's search keys into one text; no query can hold the separator (a control
// character), so a match inside the joined text is a match inside one key.
const keySeparator = '\u0001';

/**
 * The rows of one status ("all" for every row) that match the search text, in the order
 * given. The search keys are worked out once per list, and a query that contains the previous
 * one only looks among the previous answer, so a keystroke compares as few texts as it can.
 */
export function createStudentFilter<T extends ListedStudent>(rows: readonly T[]) {
  const haystacks = new Map<T, string>();
  for (const row of rows) haystacks.set(row, searchKeys(row).join(keySeparator));
  let last: { query: string; status: string; ordered: readonly T[]; answer: T[] } | null = null;
  return {
    rows,
    /** Filters `ordered` (the list's rows, possibly sorted); all rows when not given. */
    combined(text: string, status: string, ordered: readonly T[] = rows): T[] {
      const query = normalizeSearch(text);
      const narrowing = last !== null && last.ordered === ordered && last.status === status && query.includes(last.query);
      const source = narrowing && last ? last.answer : ordered;
      const answer = source.filter(
        (row) =>
          (status === 'all' || row.status === status) &&
          (query === '' || (haystacks.get(row) ?? searchKeys(row).join(keySeparator)).includes(query))
      );
      last = { query, status, ordered, answer };
      return answer;
    }
  };
}

/** The distinct category codes of the row's enrolments, in their order; "" without any. */
export function categoryText(row: Pick<StudentRow, 'student_enrollments'>): string {
  const codes: string[] = [];
  for (const enrollment of row.student_enrollments ?? []) {
    const code = enrollment?.category?.code;
    if (code && !codes.includes(code)) codes.push(code);
  }
  return codes.join(', ');
}

const nameCollator = new Intl.Collator('ro', { sensitivity: 'base' });
const textCollator = new Intl.Collator('ro');

function compareBy(key: StudentSortKey): (a: ListedStudent, b: ListedStudent) => number {
  switch (key) {
    case 'name':
      return (a, b) =>
        nameCollator.compare(a.first_name ?? '', b.first_name ?? '') || nameCollator.compare(a.last_name ?? '', b.last_name ?? '');
    case 'category':
      return (a, b) => textCollator.compare(categoryText(a), categoryText(b));
    case 'enrollment_date':
      return (a, b) => {
        const [x, y] = [a.enrollment_date ?? '', b.enrollment_date ?? ''];
        return x < y ? -1 : x > y ? 1 : 0;
      };
  }
}

/** A stable sort: rows that compare equal keep their order in both directions. */
export function sortStudents<T extends ListedStudent>(rows: readonly T[], key: StudentSortKey, direction: SortDirection): T[] {
  const compare = compareBy(key);
  const sign = direction === 'asc' ? 1 : -1;
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => sign * compare(a.row, b.row) || a.index - b.index)
    .map(({ row }) => row);
}

/** The next sort after a click on a header: a new column ascending, the same one reversed. */
export function nextSort(
  current: { key: StudentSortKey; direction: SortDirection } | null,
  clicked: StudentSortKey
): { key: StudentSortKey; direction: SortDirection } {
  if (current?.key === clicked) return { key: clicked, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  return { key: clicked, direction: 'asc' };
}

export const EXPIRY_WARNING_DAYS = 30;

/**
 * An identity card, medical certificate or criminal record that has expired or expires within
 * 30 days. Counted in calendar days, so a clock change inside the window moves nothing.
 */
export function hasExpiringPapers(row: ListedStudent, now: Date = new Date()): boolean {
  return [row.id_expiry_date, row.medical_certificate_valid_until, row.criminal_record_valid_until].some((date) => {
    const days = expiryDays(date, now);
    return days !== null && days <= EXPIRY_WARNING_DAYS;
  });
}

/** "1 cursant", "19 cursanți", "20 de cursanți", "101 cursanți", "120 de cursanți". */
export function pluralizeStudents(n: number): string {
  if (n === 1) return '1 cursant';
  const rest = n % 100;
  if (n >= 20 && (rest === 0 || rest >= 20)) return `${n} de cursanți`;
  return `${n} cursanți`;
}

export function listFooter(shown: number, total: number, filterActive: boolean): string {
  return filterActive ? `Afișare ${pluralizeStudents(shown)} din ${total}` : pluralizeStudents(shown);
}

/** One line per unpaid instalment: number, remaining amount and due date. */
export function paymentTooltip(alert: PaymentAlert): string {
  return alert.unpaidInstallments
    .map((entry) => `Rata #${entry.installment_number}: ${formatCurrency(entry.remaining)} — scadentă ${formatDate(entry.due_date)}`)
    .join('\n');
}
