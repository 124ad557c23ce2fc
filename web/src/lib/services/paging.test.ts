import { describe, expect, it } from 'vitest';
import { fetchAllPages, fetchAllPagesInParallel, fetchByIds } from './paging';

const table = Array.from({ length: 2500 }, (_, i) => ({ id: i }));

describe('fetchAllPages', () => {
  it.each([0, 999, 1000, 1001, 2500])('reads all of %s rows in ranges of 1000', async (count) => {
    const ranges: Array<[number, number]> = [];
    const rows = await fetchAllPages(async (from, to) => {
      ranges.push([from, to]);
      return { data: table.slice(0, count).slice(from, to + 1), error: null };
    });
    expect(rows.map((r) => r.id)).toEqual(table.slice(0, count).map((r) => r.id));
    expect(ranges[0]).toEqual([0, 999]);
    expect(ranges).toHaveLength(Math.floor(count / 1000) + 1);
  });

  it('throws the backend error', async () => {
    const failure = { code: '42501', message: 'denied' };
    await expect(
      fetchAllPages(async (from) => (from === 0 ? { data: table.slice(0, 1000), error: null } : { data: null, error: failure }))
    ).rejects.toBe(failure);
  });
});

describe('fetchAllPagesInParallel', () => {
  it.each([0, 999, 1000, 1001, 2500])('reads all of %s rows, the ranges after the first together', async (count) => {
    const ranges: Array<[number, number, boolean]> = [];
    const rows = await fetchAllPagesInParallel(async (from, to, withCount) => {
      ranges.push([from, to, withCount]);
      return { data: table.slice(0, count).slice(from, to + 1), error: null, count: withCount ? count : null };
    });
    expect(rows.map((r) => r.id)).toEqual(table.slice(0, count).map((r) => r.id));
    expect(ranges[0]).toEqual([0, 999, true]);
    expect(ranges.slice(1).every(([, , withCount]) => !withCount)).toBe(true);
    // As many ranges as read one after another: a full last range is followed by one more.
    expect(ranges).toHaveLength(Math.floor(count / 1000) + 1);
  });

  it('keeps reading when rows were added after the count', async () => {
    let reads = 0;
    const rows = await fetchAllPagesInParallel(async (from, to, withCount) => {
      reads += 1;
      // 2000 rows when counted, 2500 by the time the other ranges are read.
      return { data: table.slice(from, to + 1), error: null, count: withCount ? 2000 : null };
    });
    expect(rows.map((r) => r.id)).toEqual(table.map((r) => r.id));
    expect(reads).toBe(3);
  });

  it('throws the backend error of any range', async () => {
    const failure = { code: '42501', message: 'denied' };
    await expect(
      fetchAllPagesInParallel(async (from) =>
        from === 1000 ? { data: null, error: failure } : { data: table.slice(from, from + 1000), error: null, count: 2500 }
      )
    ).rejects.toBe(failure);
  });
});

describe('fetchByIds', () => {
  it('splits the ids into slices of at most 200 and joins the answers', async () => {
    const ids = Array.from({ length: 450 }, (_, i) => `id-${i}`);
    const slices: number[] = [];
    const rows = await fetchByIds([...ids, 'id-3'], async (slice) => {
      slices.push(slice.length);
      return { data: slice.map((id) => ({ id })), error: null };
    });
    expect(slices).toEqual([200, 200, 50]);
    expect(rows.map((r) => r.id)).toEqual(ids);
  });

  it('asks nothing for an empty list and throws an error of any slice', async () => {
    expect(await fetchByIds([], async () => ({ data: [{ id: 'x' }], error: null }))).toEqual([]);
    const ids = Array.from({ length: 300 }, (_, i) => `${i}`);
    await expect(
      fetchByIds(ids, async (slice) => (slice.length < 200 ? { data: null, error: { message: 'x' } } : { data: [], error: null }))
    ).rejects.toEqual({ message: 'x' });
  });
});
