export type AnalyticsProperties = Record<string, unknown>;

/** A school's consent as the page keeps it. */
export interface AnalyticsConsent {
  analyticsEnabled: boolean;
  errorReportingEnabled: boolean;
  lastConsentDate: string | null;
  /** The school's anonymous analytics id: 64 lower-case hex digits. */
  userIdHash: string | null;
}
