// The consent of one school at a time (the consent school), kept for the page's lifetime.
// While nothing is cached, analytics counts as off.
import { readConsentRow, requestDataDeletion, writeConsent, writeUserHash } from '$lib/services/analyticsConsent';
import { removeKey, storageKeys } from '$lib/session/storage';
import { disableSentry } from './errorReports';
import { sha256Hex } from './hash';
import type { AnalyticsConsent } from './types';

/** Local-storage keys that a withdrawal of consent removes, besides the last version seen. */
export const featureFirstUsePrefix = 'feature_first_use_';

const allOff = (): AnalyticsConsent => ({
  analyticsEnabled: false,
  errorReportingEnabled: false,
  lastConsentDate: null,
  userIdHash: null
});

let consentSchoolId: string | null = null;
let cached: AnalyticsConsent | null = null;

/** The cached consent and its school, or null when nothing has been loaded. */
export function cachedConsent(): { schoolId: string; consent: AnalyticsConsent } | null {
  return consentSchoolId !== null && cached !== null ? { schoolId: consentSchoolId, consent: cached } : null;
}

/** The school's stored consent (everything off without a row); throws the backend error. */
export async function readAnalyticsConsent(schoolId: string): Promise<AnalyticsConsent> {
  const row = await readConsentRow(schoolId);
  if (!row) return allOff();
  return {
    analyticsEnabled: row.analytics_enabled === true,
    errorReportingEnabled: row.error_reporting_enabled === true,
    lastConsentDate: row.last_consent_date ?? null,
    userIdHash: row.user_id_hash ?? null
  };
}

/** The school's stored consent; everything off when it cannot be read. Never fails. */
export async function getAnalyticsConsent(schoolId: string): Promise<AnalyticsConsent> {
  try {
    return await readAnalyticsConsent(schoolId);
  } catch {
    return allOff();
  }
}

/** Fills the cache for a school and gives it its anonymous id when analytics is on; never fails. */
export async function loadAnalyticsConsent(schoolId: string, force = false): Promise<void> {
  try {
    if (!force && consentSchoolId === schoolId && cached !== null) return;
    consentSchoolId = schoolId;
    const consent = await getAnalyticsConsent(schoolId);
    // A later load for another school may have finished first; it wins.
    if (consentSchoolId !== schoolId) return;
    cached = consent;
    if (!consent.analyticsEnabled || consent.userIdHash) return;
    const userIdHash = await sha256Hex(`${schoolId}-${crypto.randomUUID()}`);
    await writeUserHash(schoolId, userIdHash).catch(() => undefined);
    if (consentSchoolId === schoolId && cached === consent) cached = { ...consent, userIdHash };
  } catch {
    // analytics never disturbs the user
  }
}

/** Stores the school's consent; throws the backend error and then changes nothing. */
export async function updateAnalyticsConsent(schoolId: string, analyticsEnabled: boolean, errorReportingEnabled: boolean): Promise<void> {
  await writeConsent(schoolId, analyticsEnabled, errorReportingEnabled);
  const keptHash = consentSchoolId === schoolId ? (cached?.userIdHash ?? null) : null;
  consentSchoolId = schoolId;
  cached = { analyticsEnabled, errorReportingEnabled, lastConsentDate: new Date().toISOString(), userIdHash: keptHash };
  if (analyticsEnabled) await loadAnalyticsConsent(schoolId, true);
}

/**
 * Deletes the school's collected usage data, turns both consents off and forgets what the page
 * kept for analytics; throws the backend error.
 */
export async function withdrawAllConsent(schoolId: string): Promise<void> {
  await requestDataDeletion(schoolId);
  consentSchoolId = schoolId;
  cached = allOff();
  removeKey(storageKeys.lastAppVersion);
  try {
    const doomed: string[] = [];
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      if (key?.startsWith(featureFirstUsePrefix)) doomed.push(key);
    }
    for (const key of doomed) removeKey(key);
  } catch {
    // no storage: nothing kept
  }
  disableSentry();
}

export function isErrorReportingEnabled(): boolean {
  return cached?.errorReportingEnabled === true;
}

export function isAnalyticsEnabled(): boolean {
  return cached?.analyticsEnabled === true;
}

/** Forgets the cache; for tests that start a fresh page. */
export function resetConsentCache(): void {
  consentSchoolId = null;
  cached = null;
}
