// When a page of the school loads: once all it shows is known, and again only for a change.
import { describe, expect, it, vi } from 'vitest';
import { LoadedFor } from './pageLoad.svelte';

// Only the decision is tested here; the sign-in state's backend client is not started for it.
vi.mock('$lib/session/authStore', () => ({ authStore: { subscribe: vi.fn() } }));

describe('LoadedFor', () => {
  it.each([
    { steps: [['', 'r1'], ['s1', ''], ['s1', 'r1']], loads: [false, false, true], school: 's1' },
    { steps: [['s1', 'r1'], ['s1', 'r1'], ['s1', 'r2'], ['s2', 'r2'], ['s1', 'r1']], loads: [true, false, true, true, true], school: 's1' },
    // An unknown part between two equal pairs (the school being switched) leaves the last load standing.
    { steps: [['s1', 'r1'], ['', 'r1'], ['s1', 'r1']], loads: [true, false, false], school: 's1' },
    { steps: [['s1'], ['s1'], ['s2']], loads: [true, false, true], school: 's2' },
    { steps: [[''], ['']], loads: [false, false], school: '' }
  ])('loads for $steps as $loads', ({ steps, loads, school }) => {
    const loaded = new LoadedFor();
    expect(steps.map((parts) => loaded.claim(parts))).toEqual(loads);
    expect(loaded.school).toBe(school);
  });

  it('keeps only the latest read current: a reload, or a change of school or row, makes an earlier one late', () => {
    const loaded = new LoadedFor();
    loaded.claim(['s1', 'r1']);
    const first = loaded.begin();
    expect(first()).toBe(true);
    const reload = loaded.begin();
    expect([first(), reload()]).toEqual([false, true]);
    loaded.claim(['s1', 'r1']);
    expect(reload()).toBe(true);
    loaded.claim(['s1', 'r2']);
    expect(reload()).toBe(false);
  });
});
