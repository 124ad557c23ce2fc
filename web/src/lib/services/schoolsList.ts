// The schools a super administrator can switch between, read once per page load.
import { backendClient } from '$lib/session/backendClient';
import { error as logError } from '$lib/helpers/logger';

export interface SchoolOption {
  id: string;
  name: string;
}

let cached: Promise<SchoolOption[]> | null = null;

export function loadSchools(): Promise<SchoolOption[]> {
  cached ??= (async () => {
    const { data, error } = await backendClient.from('schools').select('id, name').is('deleted_at', null).order('name');
    if (error) {
      logError('Error loading schools:', error);
      return [];
    }
    return (data ?? []) as SchoolOption[];
  })();
  return cached;
}
