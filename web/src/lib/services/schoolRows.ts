// Reading all of a school's live rows of a table past the backend's row cap.
import { backendClient } from '$lib/session/backendClient';
import { chunk, fetchAllPages, ID_CHUNK_SIZE, PAGE_SIZE, type ReadAnswer } from './paging';

/** Narrows a table query further (filters, embeddings' filters) before it is paged. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type QueryRefinement = (query: any) => any;

/**
 * Every live row of one of the school's tables, read 1000 at a time in `id` order (after any
 * columns given), so that nothing stops at the backend's row cap. Without extra order
 * columns each page starts after the last id read (the rows must carry their `id`), so a
 * page costs the same however far in it is. A failed page throws; nothing partial is
 * returned.
 */
export async function fetchAllRows<T>(
  table: string,
  schoolId: string,
  columns: string,
  refine: QueryRefinement = (query) => query,
  order: ReadonlyArray<[column: string, ascending: boolean]> = []
): Promise<T[]> {
  const base = () => refine(backendClient.from(table).select(columns).eq('school_id', schoolId).is('deleted_at', null));
  if (order.length > 0) {
    return fetchAllPages<T>((from, to) => {
      let query = base();
      // The id comes last, so that the order is unique and ranges neither skip nor repeat rows.
      for (const [column, ascending] of order) query = query.order(column, { ascending });
      return query.order('id', { ascending: true }).range(from, to) as PromiseLike<ReadAnswer<T>>;
    });
  }
  const rows: T[] = [];
  let after: string | null = null;
  for (;;) {
    let query = base();
    if (after !== null) query = query.gt('id', after);
    const { data, error } = (await query.order('id', { ascending: true }).limit(PAGE_SIZE)) as ReadAnswer<T>;
    if (error) throw error;
    const page = data ?? [];
    rows.push(...page);
    if (page.length < PAGE_SIZE) return rows;
    const last = (page[page.length - 1] as { id?: unknown }).id;
    if (typeof last !== 'string') throw new Error(`Paged read of ${table} without its id column`);
    after = last;
  }
}

const byId = (a: unknown, b: unknown): number => {
  const [x, y] = [String((a as { id?: unknown }).id ?? ''), String((b as { id?: unknown }).id ?? '')];
  return x < y ? -1 : x > y ? 1 : 0;
};

/**
 * Reads per slice of at most 200 ids, the slices in parallel, and joins the rows back in
 * `id` order (when the rows carry their id). Throws the first failure.
 */
async function fetchAllForIds<T>(ids: readonly string[], readSlice: (slice: string[]) => Promise<T[]>): Promise<T[]> {
  const unique = [...new Set(ids)];
  if (unique.length === 0) return [];
  const slices = await Promise.all(chunk(unique, ID_CHUNK_SIZE).map((slice) => readSlice(slice)));
  const rows = slices.flat();
  if (slices.length > 1) rows.sort(byId);
  return rows;
}

export interface RowSelection {
  /** Inclusive bounds on a date column, each only when given. */
  dateColumn?: string;
  from?: string | null;
  to?: string | null;
  /** Only rows whose `idColumn` is among `ids` (read per slice of 200). */
  idColumn?: string;
  ids?: readonly string[] | null;
  refine?: QueryRefinement;
}

/** Every live row of the school's table within a date range and an id list, past the row cap. */
export function fetchAllSelected<T>(table: string, schoolId: string, columns: string, selection: RowSelection): Promise<T[]> {
  const { dateColumn, from, to, idColumn, ids, refine } = selection;
  const read = (slice?: string[]) =>
    fetchAllRows<T>(table, schoolId, columns, (query) => {
      let q = query;
      if (dateColumn && from) q = q.gte(dateColumn, from);
      if (dateColumn && to) q = q.lte(dateColumn, to);
      if (idColumn && slice) q = q.in(idColumn, slice);
      return refine ? refine(q) : q;
    });
  if (!idColumn || ids === undefined || ids === null) return read();
  return fetchAllForIds(ids, read);
}
