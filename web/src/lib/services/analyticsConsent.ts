// The school's consent to usage statistics and error reports, through its three procedures.
import { backendClient } from '$lib/session/backendClient';

export interface ConsentRow {
  analytics_enabled: boolean | null;
  error_reporting_enabled: boolean | null;
  last_consent_date: string | null;
  user_id_hash: string | null;
}

/** The school's consent row, or null when it has none; throws the backend error. */
export async function readConsentRow(schoolId: string): Promise<ConsentRow | null> {
  const { data, error } = await backendClient.rpc('get_analytics_consent', { p_school_id: schoolId });
  if (error) throw error;
  const rows = (Array.isArray(data) ? data : data ? [data] : []) as ConsentRow[];
  return rows[0] ?? null;
}

/** Stores both consents; the backend stamps the date. Throws the backend error. */
export async function writeConsent(schoolId: string, analyticsEnabled: boolean, errorReportingEnabled: boolean): Promise<void> {
  const { error } = await backendClient.rpc('update_analytics_consent', {
    p_school_id: schoolId,
    p_analytics_enabled: analyticsEnabled,
    p_error_reporting_enabled: errorReportingEnabled
  });
  if (error) throw error;
}

/** Stores the school's anonymous id (the backend keeps the first one). Throws the backend error. */
export async function writeUserHash(schoolId: string, userHash: string): Promise<void> {
  const { error } = await backendClient.rpc('set_analytics_user_hash', { p_school_id: schoolId, p_user_hash: userHash });
  if (error) throw error;
}

/**
 * Deletes the usage events collected for the school and turns both consents off; the backend
 * records the request. Only the school's administrator may. Throws the backend error.
 */
export async function requestDataDeletion(schoolId: string): Promise<void> {
  const { error } = await backendClient.rpc('request_analytics_data_deletion', { p_school_id: schoolId });
  if (error) throw error;
}
