// A report page's sections: requested together, each may fail alone. A failure is logged and
// kept as the message the user reads; the first failure (in the order asked) heads the page.
import { toUserMessage } from '$lib/helpers/errors';
import { error as logError } from '$lib/helpers/logger';

export const unknownErrorMessage = 'Eroare necunoscută.';

export type SectionRequests = Record<string, () => Promise<unknown>>;

export interface SectionResults<R extends SectionRequests> {
  values: { [K in keyof R]?: Awaited<ReturnType<R[K]>> };
  errors: { [K in keyof R]?: string };
  /** The message of the first section that failed, or null when all were read. */
  firstError: string | null;
}

export async function loadSections<R extends SectionRequests>(requests: R): Promise<SectionResults<R>> {
  const keys = Object.keys(requests) as Array<keyof R>;
  const settled = await Promise.allSettled(keys.map((key) => requests[key]()));
  const values: SectionResults<R>['values'] = {};
  const errors: SectionResults<R>['errors'] = {};
  let firstError: string | null = null;
  settled.forEach((outcome, index) => {
    const key = keys[index];
    if (outcome.status === 'fulfilled') {
      values[key] = outcome.value as Awaited<ReturnType<R[typeof key]>>;
    } else {
      logError('Reports query failed:', outcome.reason);
      const message = toUserMessage(outcome.reason, unknownErrorMessage);
      errors[key] = message;
      firstError ??= message;
    }
  });
  return { values, errors, firstError };
}

/** What a failed section's chart card or table says instead of its data. */
export const sectionFailedText = 'Datele nu au putut fi încărcate.';
/** What a failed section's stat card shows. */
export const failedFigure = '—';

/** The payment status counts could not be read (their service answers zeros then). */
export const paymentCountsUnavailable = (): Error => new Error('Situația plăților nu a putut fi citită.');
