// The school's vehicles and trailers.
import { backendClient } from '$lib/session/backendClient';
import { fetchAllPages, type ReadAnswer } from './paging';

export interface VehicleRow {
  id: string;
  school_id: string;
  registration_number: string;
  category: string | null;
  is_trailer: boolean;
  is_active: boolean;
  deleted_at?: string | null;
  [column: string]: unknown;
}

/** Vehicles and trailers that are not deleted, by registration number. */
export function getVehicles(schoolId: string): Promise<VehicleRow[]> {
  return fetchAllPages<VehicleRow>(
    (from, to) =>
      backendClient
        .from('vehicles')
        .select('*')
        .eq('school_id', schoolId)
        .is('deleted_at', null)
        .order('registration_number', { ascending: true })
        .order('id', { ascending: true })
        .range(from, to) as PromiseLike<ReadAnswer<VehicleRow>>
  );
}

export async function createVehicle(values: Record<string, unknown> & { school_id: string }): Promise<VehicleRow> {
  const { data, error } = await backendClient.from('vehicles').insert(values).select('*').single();
  if (error) throw error;
  return data as VehicleRow;
}

export async function updateVehicle(id: string, values: Record<string, unknown>): Promise<VehicleRow> {
  const { data, error } = await backendClient.from('vehicles').update(values).eq('id', id).select('*').single();
  if (error) throw error;
  return data as VehicleRow;
}

/** Deactivates a live row softly; an id that matches no live row is refused by the backend. */
export async function deleteVehicle(id: string): Promise<void> {
  const { error } = await backendClient.from('vehicles').update({ deleted_at: new Date().toISOString() }).eq('id', id).is('deleted_at', null);
  if (error) throw error;
}
