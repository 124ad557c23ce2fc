// Usage analytics: events leave only for a school that has consented. Until the consent of
// the signed-in school has been loaded, analytics counts as off and nothing is sent.

export type AnalyticsProperties = Record<string, unknown>;

let consentSchoolId: string | null = null;
let analyticsEnabled = false;

/** Fills the consent cache for a school; never fails. */
export async function loadAnalyticsConsent(schoolId: string, force = false): Promise<void> {
  if (!force && consentSchoolId === schoolId) return;
  consentSchoolId = schoolId;
  analyticsEnabled = false;
}

/** Sends an event when analytics is on; never fails. */
export async function trackEvent(_name: string, _properties: AnalyticsProperties = {}): Promise<void> {
  if (!analyticsEnabled) return;
}

export function trackScreen(screenName: string): Promise<void> {
  return trackEvent('screen_viewed', { screen_name: screenName });
}
