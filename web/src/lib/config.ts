// Build settings of the web interface, fixed when the interface is built.

declare const __SARVELIN_SETTINGS__: {
  backendUrl: string;
  backendAnonKey: string;
  crispWebsiteId: string;
  crispHost: string;
  analyticsUrl: string;
  analyticsKey: string;
  stagingProjectRef: string;
};

const settings =
  typeof __SARVELIN_SETTINGS__ === 'undefined'
    ? { backendUrl: '', backendAnonKey: '', crispWebsiteId: '', crispHost: '', analyticsUrl: '', analyticsKey: '', stagingProjectRef: '' }
    : __SARVELIN_SETTINGS__;

/** The application version, the same as the desktop program's. */
export const appVersion = '2.4.3';

export const backendUrl = settings.backendUrl || 'https://localhost:54321';
export const backendAnonKey = settings.backendAnonKey;
export const crispWebsiteId = settings.crispWebsiteId;
export const crispHost = settings.crispHost || 'https://client.crisp.chat';

/** Where usage events go: the local backend's collector unless the build names another service. */
export const analyticsUrl = settings.analyticsUrl || `${backendUrl}/analytics/v1/events`;
/** The analytics application key: a letter, "-", a two-letter region, "-", ten digits. */
export const analyticsKey = settings.analyticsKey || 'A-EU-0000000000';
/** The project reference of the staging backend; a backend address holding it marks a staging build. */
export const stagingProjectRef = settings.stagingProjectRef;
