// The school's vehicles and trailers.
import { backendClient } from '$lib/session/backendClient';
import { fetchAllRows } from './schoolRows';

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
  return fetchAllRows<VehicleRow>('vehicles', schoolId, '*', undefined, [['registration_number', true]]);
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
