// The loading the pages of one school share: a page reads once what it shows is known (the school
// in effect and, for the page of one row, the id in its address) and reads again only when one of
// them changes: a super administrator switching school, or a link to another row. An effect run
// for anything else the page reads starts no second read.
import { untrack } from 'svelte';
import { derived, fromStore, type Readable } from 'svelte/store';
import { page } from '$app/state';
import { effectiveSchoolId } from '$lib/session/adminStore';
import { authStore } from '$lib/session/authStore';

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

/**
 * The school the pages of the whole school load for: '' until the sign-in state has loaded; the
 * school in effect once the dashboard frame has read the user's row; before that, the school the
 * session names, so that a page's reads go side by side with the frame's instead of after them.
 * The database answers only what the user may read, and a school in effect that turns out to be
 * another loads the page again (an answer for the first is then a late one).
 */
export const pageSchoolId: Readable<string> = derived([authStore, effectiveSchoolId], ([auth, effective]) =>
  auth.loading ? '' : effective || (auth.schoolId ?? '')
);

/** A page of the whole school, bound to the page that calls it (during its set-up): loads once its school is known. */
export function useSchoolLoad(load: (schoolId: string) => void): LoadedFor {
  const school = fromStore(pageSchoolId);
  return loadWhenKnown((): [string] => [school.current], load);
}

/** A page of one row of the school, the row's id taken from the address. */
export function useRouteLoad(load: (schoolId: string, id: string) => void): LoadedFor {
  const school = fromStore(effectiveSchoolId);
  return loadWhenKnown((): [string, string] => [school.current ?? '', page.params.id ?? ''], load);
}
