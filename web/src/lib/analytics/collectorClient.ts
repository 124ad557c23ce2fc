// The client of the usage-analytics service: set up once with the application key and the
// version, then hands each event over without waiting for the service. Requests are kept
// alive past the page's unload, so the closing events still arrive.
import { analyticsUrl, backendAnonKey, backendUrl } from '$lib/config';
import type { AnalyticsProperties } from './types';

export interface AnalyticsClient {
  send(event: string, properties: AnalyticsProperties): void;
}

export function createAnalyticsClient(appKey: string, appVersion: string): AnalyticsClient {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  // The local backend's collector admits callers by the backend's public key.
  if (analyticsUrl.startsWith(`${backendUrl}/`) && backendAnonKey) headers.apikey = backendAnonKey;
  return {
    send(event, properties) {
      const body = JSON.stringify({ app_key: appKey, app_version: appVersion, event, props: properties });
      void fetch(analyticsUrl, { method: 'POST', headers, body, keepalive: true, credentials: 'omit' }).catch(() => undefined);
    }
  };
}
