// The loading the pages of one school share: a page reads once what it shows is known (the school
// in effect and, for the page of one row, the id in its address) and reads again only when one of
// them changes: a super administrator switching school, or a link to another row. An effect run
// for anything else the page reads starts no second read.
import { untrack } from 'svelte';
import { fromStore, get } from 'svelte/store';
import { page } from '$app/state';
import { effectiveSchoolId } from '$lib/session/adminStore';
import { authStore } from '$lib/session/authStore';
import { readKey, storageKeys } from '$lib/session/storage';

/** What a page was last loaded for. */
export class LoadedFor {
  #parts: readonly string[] = [];
  #latest = 0;

  /** The school of the last load ('' before it): an answer for another school is a late one. */
  get school(): string {
    return this.#parts[0] ?? '';
  }

  /** Whether the parts now known call for a load (all known, not those of the last load); a load called for is remembered. */
  claim(parts: readonly string[]): boolean {
    if (parts.some((part) => !part)) return false;
    if (parts.length === this.#parts.length && parts.every((part, i) => part === this.#parts[i])) return false;
    this.#parts = [...parts];
    this.#latest += 1;
    return true;
  }

  /**
   * Marks the start of a read (the first one or a reload); the answer says whether it is still the
   * page's latest: a later read, another school or another row make its answer a late one.
   */
  begin(): () => boolean {
    const mine = ++this.#latest;
    return () => mine === this.#latest;
  }
}

function loadWhenKnown<P extends string[]>(known: () => P, load: (...parts: P) => void): LoadedFor {
  const loaded = new LoadedFor();
  $effect(() => {
    const parts = known();
    // What the load reads is its own business, not a reason to run this effect again.
    if (loaded.claim(parts)) untrack(() => load(...parts));
  });
  return loaded;
}

/** A page of the whole school, bound to the page that calls it (during its set-up): loads once the sign-in state has loaded. */
export function useSchoolLoad(load: (schoolId: string) => void): LoadedFor {
  const school = fromStore(effectiveSchoolId);
  const auth = fromStore(authStore);
  return loadWhenKnown((): [string] => [auth.current.loading ? '' : (school.current ?? '')], load);
}

/** A page of one row of the school, the row's id taken from the address. */
export function useRouteLoad(load: (schoolId: string, id: string) => void): LoadedFor {
  const school = fromStore(effectiveSchoolId);
  return loadWhenKnown((): [string, string] => [school.current ?? '', page.params.id ?? ''], load);
}

/**
 * The school a page may begin reading for before the dashboard frame has read the user's row:
 * the school in effect, else the school the session names, else (while the session is still
 * being taken up as the window opens) the school this computer kept for it; '' when none is known.
 * A guess that turns out wrong costs one read that no page takes over.
 */
export function likelySchoolId(): string {
  return get(effectiveSchoolId) || get(authStore).schoolId || readKey(storageKeys.schoolId) || '';
}

/**
 * A page's first read, begun as the page is set up for the school it will most likely load,
 * side by side with the dashboard frame's read of the user's row instead of after it. The page's
 * load takes it over once, when it loads that school (`read`); any other load, and every later
 * one, reads afresh. Its answer or failure reaches the page only through that load, which runs
 * once the frame has started: a frame that cannot start still speaks first.
 */
export class EarlyRead<T> {
  #school = '';
  #answer: Promise<T> | null = null;
  readonly #read: (schoolId: string) => Promise<T>;

  constructor(read: (schoolId: string) => Promise<T>) {
    this.#read = read;
    const school = likelySchoolId();
    if (!school) return;
    this.#school = school;
    this.#answer = read(school);
    // A read never taken over (the page closed, or another school loaded) fails unheard.
    this.#answer.catch(() => undefined);
  }

  /**
   * The early answer when it was read for this school and is not taken yet; else a new read, by
   * `afresh` when given (a later read may ask for more than the first, such as the page's filters).
   */
  read(schoolId: string, afresh: (schoolId: string) => Promise<T> = this.#read): Promise<T> {
    const early = this.#answer;
    this.#answer = null;
    if (early && this.#school === schoolId) return early;
    return afresh(schoolId);
  }
}
