// When a page of the school loads: once all it shows is known, and again only for a change.
import { describe, expect, it, vi } from 'vitest';
import { writable } from 'svelte/store';
import { EarlyRead, LoadedFor } from './pageLoad.svelte';

// Only the decisions are tested here; the sign-in state's backend client is not started for them.
const session = vi.hoisted(() => ({ state: null as null | { set: (value: { loading: boolean; schoolId: string | null }) => void } }));
vi.mock('$lib/session/authStore', () => {
  const authStore = writable({ loading: false, schoolId: null as string | null });
  session.state = authStore;
  return { authStore };
});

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

describe('EarlyRead', () => {
  it.each([
    { named: 's1', loads: ['s1', 's1'], reads: ['s1', 's1'], answers: ['s1#1', 's1#2'] },
    { named: 's1', loads: ['s2', 's1'], reads: ['s1', 's2', 's1'], answers: ['s2#2', 's1#3'] },
    { named: null, loads: ['s1'], reads: ['s1'], answers: ['s1#1'] }
  ])('with the session naming $named, loads of $loads read $reads', async ({ named, loads, reads, answers }) => {
    session.state!.set({ loading: false, schoolId: named });
    const asked: string[] = [];
    const early = new EarlyRead(async (school) => `${school}#${asked.push(school)}`);
    const answered = [];
    for (const school of loads) answered.push(await early.read(school));
    expect(asked).toEqual(reads);
    expect(answered).toEqual(answers);
  });

  it('reads afresh by the load’s own reader when given one, once the early answer is taken or for another school', async () => {
    session.state!.set({ loading: false, schoolId: 's1' });
    const asked: string[] = [];
    const early = new EarlyRead(async (school) => `${school} unfiltered#${asked.push(school)}`);
    const filtered = async (school: string) => `${school} filtered#${asked.push(school)}`;
    const answered = [await early.read('s1', filtered), await early.read('s1', filtered), await early.read('s2', filtered)];
    expect(answered).toEqual(['s1 unfiltered#1', 's1 filtered#2', 's2 filtered#3']);
  });

  it('lets a failed read that no load takes over fail unheard, and hands a taken one’s failure to its load', async () => {
    session.state!.set({ loading: false, schoolId: 's1' });
    const unheard = new EarlyRead(() => Promise.reject(new Error('offline')));
    expect(await unheard.read('s2').catch((e: Error) => e.message)).toBe('offline');
    const taken = new EarlyRead(() => Promise.reject(new Error('offline')));
    await expect(taken.read('s1')).rejects.toThrow('offline');
  });
});
