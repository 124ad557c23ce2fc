// What the report pages work out from the reports' data for their cards and table cells.
import { sumInBani, calendarAnchors, type StudentProgressRow } from '$lib/services/reportFigures';
import { studentStatusLabels } from '$lib/students/studentStatus';

/** The period a page starts with: from the first of the current month to today. */
export function defaultPeriod(now: Date = new Date()): { from: string; to: string } {
  const { today, firstOfMonth } = calendarAnchors(now);
  return { from: firstOfMonth, to: today };
}

/** What is left to pay on a list of instalments, in RON. */
export const remainingTotal = (rows: ReadonlyArray<{ remainingAmount: number }>): number => sumInBani(rows, (row) => row.remainingAmount);

/** "0", "1 instructor", "3 instructori". */
export function documentAlertText(count: number): string {
  if (count === 0) return '0';
  return `${count} ${count === 1 ? 'instructor' : 'instructori'}`;
}

export const categoriesText = (codes: readonly string[] | null | undefined): string => (codes && codes.length > 0 ? codes.join(', ') : 'N/A');

/** "12/24 (50%)": the hours done of those required, and the progress as a whole percent. */
export const progressText = (hours: string, progress: number): string => `${hours} (${Math.round(progress)}%)`;

export const enrollmentStatusText = (status: string | null | undefined): string => studentStatusLabels[status ?? ''] ?? status ?? '';

/** The mean over the rows of each row's average of theory and practical progress; 0 without rows. */
export function meanCompletion(rows: readonly Pick<StudentProgressRow, 'theoryProgress' | 'practicalProgress'>[]): number {
  if (rows.length === 0) return 0;
  return rows.reduce((sum, row) => sum + (row.theoryProgress + row.practicalProgress) / 2, 0) / rows.length;
}

export interface SchoolCategory {
  id: string;
  code: string;
  name: string;
}

/**
 * The category met in most rows (rows without a category form one group; a tie goes to the
 * one met first), as its code, with its name added when the school has another category of
 * that code; "N/A" without rows.
 */
export function popularCategory(
  rows: readonly Pick<StudentProgressRow, 'categoryId' | 'category' | 'categoryName'>[],
  schoolCategories: readonly SchoolCategory[]
): string {
  if (rows.length === 0) return 'N/A';
  const counts = new Map<string | null, { count: number; row: (typeof rows)[number] }>();
  for (const row of rows) {
    const entry = counts.get(row.categoryId) ?? { count: 0, row };
    entry.count += 1;
    counts.set(row.categoryId, entry);
  }
  let best: { count: number; row: (typeof rows)[number] } | null = null;
  for (const entry of counts.values()) if (!best || entry.count > best.count) best = entry;
  const { row } = best!;
  const sameCode = schoolCategories.filter((category) => category.code === row.category).length;
  return sameCode > 1 ? `${row.category} (${row.categoryName})` : row.category;
}

/** The category filter's choices: "code - name" (the code again without a name), by code. */
export function categoryChoices(categories: ReadonlyArray<SchoolCategory & { is_active?: boolean | null }>): Array<{ value: string; label: string }> {
  return categories
    .filter((category) => category.is_active)
    .slice()
    .sort((a, b) => (a.code < b.code ? -1 : a.code > b.code ? 1 : 0))
    .map((category) => ({ value: category.id, label: `${category.code} - ${category.name || category.code}` }));
}
