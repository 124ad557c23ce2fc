// The loading of a report page with sections: for the school in use, again on "Aplică",
// "Resetează" or "Reîncearcă"; an answer that a newer load or another school overtook is dropped.
import { untrack } from 'svelte';
import { EarlyRead } from '$lib/session/pageLoad.svelte';
import { defaultPeriod } from './pageFigures';
import { loadSections, type SectionRequests, type SectionResults } from './sections';

export class SectionLoader<R extends SectionRequests> {
  loading = $state(true);
  // Replaced whole by each load; the answers (thousands of rows on a large school) need no deep proxies.
  result = $state.raw<SectionResults<R> | null>(null);
  #school: string | null = null;
  #generation = 0;
  readonly #requests: (schoolId: string) => R;

  #reads: EarlyRead<SectionResults<R>> | null = null;

  constructor(requests: (schoolId: string) => R) {
    this.#requests = requests;
  }

  /** Begins the first load's reads at once: with the navigation to the page, before it is drawn. */
  beginEarly(): this {
    this.#reads ??= new EarlyRead((schoolId) => loadSections(this.#requests(schoolId)));
    return this;
  }

  /** Loads for a school when it is not the one loaded last. */
  showSchool(schoolId: string | null | undefined): void {
    if (!schoolId || schoolId === this.#school) return;
    this.#school = schoolId;
    // The requests read the page's filters; the caller's effect must not follow them.
    untrack(() => void this.load());
  }

  load = async (): Promise<void> => {
    const schoolId = this.#school;
    if (!schoolId) return;
    const mine = ++this.#generation;
    this.loading = true;
    const answer = await (this.#reads ? this.#reads.read(schoolId) : loadSections(this.#requests(schoolId)));
    if (mine !== this.#generation) return;
    this.result = answer;
    this.loading = false;
  };
}

/** A section loader whose requests read a period, from the first of the month to today until changed. */
export class PeriodSectionLoader<R extends SectionRequests> extends SectionLoader<R> {
  from = $state(defaultPeriod().from);
  to = $state(defaultPeriod().to);

  constructor(requests: (schoolId: string, period: { from: string; to: string }) => R) {
    super((schoolId) => requests(schoolId, { from: this.from, to: this.to }));
  }

  /** "Resetează": back to the starting period, loaded again. */
  reset = (): void => {
    ({ from: this.from, to: this.to } = defaultPeriod());
    void this.load();
  };
}
