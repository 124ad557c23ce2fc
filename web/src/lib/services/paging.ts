// Reading past the backend's row limit: ranges of 1000 rows, id filters of at most 200 ids, and
// procedures that answer a whole list as one value.

export interface ReadAnswer<T> {
  data: T[] | null;
  error: unknown;
}

export const PAGE_SIZE = 1000;
export const ID_CHUNK_SIZE = 200;

/**
 * Reads every row of a query, range after range. `readRange` must order its rows by id
 * so that ranges neither skip nor repeat rows. Throws the first backend error.
 */
export async function fetchAllPages<T>(
  readRange: (from: number, to: number) => PromiseLike<ReadAnswer<T>>,
  pageSize: number = PAGE_SIZE
): Promise<T[]> {
  const rows: T[] = [];
  for (let from = 0; ; from += pageSize) {
    const { data, error } = await readRange(from, from + pageSize - 1);
    if (error) throw error;
    const page = data ?? [];
    rows.push(...page);
    if (page.length < pageSize) return rows;
  }
}

/**
 * The rows of a procedure that answers its whole list as one value (a JSON array, which no row
 * cap cuts short). Throws the backend's error, or `unreadable` when the value is not a list.
 */
export function rowsOfOneValue(answer: { data: unknown; error: unknown }, unreadable: string): unknown[] {
  if (answer.error) throw answer.error;
  if (answer.data === null) return [];
  if (!Array.isArray(answer.data)) throw new Error(unreadable);
  return answer.data;
}

/** A row answered as an array of its `width` values in the procedure's order; else throws `unreadable`. */
export function valuesOfRow<T extends unknown[]>(row: unknown, width: number, unreadable: string): T {
  if (!Array.isArray(row) || row.length !== width) throw new Error(unreadable);
  return row as T;
}

export function chunk<T>(items: readonly T[], size: number): T[][] {
  const chunks: T[][] = [];
  for (let i = 0; i < items.length; i += size) chunks.push(items.slice(i, i + size));
  return chunks;
}

/** Reads rows for a list of ids in parallel slices of at most 200 ids; throws the first error. */
export async function fetchByIds<T>(
  ids: readonly string[],
  readSlice: (slice: string[]) => PromiseLike<ReadAnswer<T>>,
  sliceSize: number = ID_CHUNK_SIZE
): Promise<T[]> {
  const unique = [...new Set(ids)];
  if (unique.length === 0) return [];
  const answers = await Promise.all(chunk(unique, sliceSize).map((slice) => readSlice(slice)));
  const rows: T[] = [];
  for (const { data, error } of answers) {
    if (error) throw error;
    rows.push(...(data ?? []));
  }
  return rows;
}

export interface CountedReadAnswer<T> extends ReadAnswer<T> {
  count?: number | null;
}

/**
 * Like fetchAllPages, with the ranges after the first read side by side: the first range also
 * asks how many rows there are (`withCount`), then every other range is requested at once.
 * When rows were added meanwhile and the last range came back full, the rest is read range
 * after range. `readRange` must order its rows by a unique key. Throws the first backend error.
 */
export async function fetchAllPagesInParallel<T>(
  readRange: (from: number, to: number, withCount: boolean) => PromiseLike<CountedReadAnswer<T>>,
  pageSize: number = PAGE_SIZE
): Promise<T[]> {
  const first = await readRange(0, pageSize - 1, true);
  if (first.error) throw first.error;
  const rows: T[] = [...(first.data ?? [])];
  if (rows.length < pageSize) return rows;
  const total = typeof first.count === 'number' ? first.count : rows.length;
  const starts: number[] = [];
  for (let from = pageSize; from < total; from += pageSize) starts.push(from);
  const answers = await Promise.all(starts.map((from) => readRange(from, from + pageSize - 1, false)));
  let lastLength = pageSize;
  for (const { data, error } of answers) {
    if (error) throw error;
    const page = data ?? [];
    rows.push(...page);
    lastLength = page.length;
  }
  if (lastLength < pageSize) return rows;
  const rest = await fetchAllPages((from, to) => readRange(from + rows.length, to + rows.length, false), pageSize);
  return rows.concat(rest);
}
