// Usage analytics: events leave only for a school that has consented, without personal data,
// and carry the school's and the anonymous user's hashes.
import { analyticsKey, appVersion } from '$lib/config';
import { createAnalyticsClient, type AnalyticsClient } from './collectorClient';
import { cachedConsent } from './consent';
import { sha256Hex } from './hash';
import { sanitizeEventProps } from './sanitize';
import type { AnalyticsProperties } from './types';

export type { AnalyticsProperties } from './types';
export {
  getAnalyticsConsent,
  readAnalyticsConsent,
  isErrorReportingEnabled,
  loadAnalyticsConsent,
  updateAnalyticsConsent,
  withdrawAllConsent
} from './consent';
export { sha256Hex } from './hash';
export { sanitizeEventProps } from './sanitize';

let client: AnalyticsClient | null = null;

/** Sends an event when the consent school has analytics on; never fails. */
export async function trackEvent(name: string, properties?: AnalyticsProperties): Promise<void> {
  try {
    const current = cachedConsent();
    if (!current || current.consent.analyticsEnabled !== true) return;
    client ??= createAnalyticsClient(analyticsKey, appVersion);
    const added = {
      school_id_hash: await sha256Hex(current.schoolId),
      user_id_hash: current.consent.userIdHash ?? 'anonymous',
      timestamp: new Date().toISOString(),
      app_version: appVersion
    };
    client.send(name, { ...sanitizeEventProps(properties), ...added });
  } catch {
    // analytics never disturbs the user
  }
}

export function trackScreen(screenName: string): Promise<void> {
  return trackEvent('screen_viewed', { screen_name: screenName });
}
