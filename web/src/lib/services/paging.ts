// Reading past the backend's row limit: ranges of 1000 rows, and id filters of at most 200 ids.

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
