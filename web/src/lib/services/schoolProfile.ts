// The school's own row: profile, branding image addresses and the settings record.
import { backendClient } from '$lib/session/backendClient';
import { toUserMessage } from '$lib/helpers/errors';

export interface SchoolRow {
  id: string;
  name: string;
  address: string;
  phone: string;
  email: string;
  cui: string;
  reg_com: string;
  city: string;
  county: string;
  authorization_number: string | null;
  director_name: string | null;
  manager_name: string | null;
  secretary_name: string | null;
  logo_url: string | null;
  director_signature_url: string | null;
  manager_signature_url: string | null;
  secretary_signature_url: string | null;
  school_stamp_url: string | null;
  settings: unknown;
  updated_at?: string;
  [column: string]: unknown;
}

export const schoolNotFoundMessage = 'Școala nu există în baza de date. Vă rugăm să contactați suportul tehnic.';

/** The school's row; throws a Romanian text when it cannot be read or does not exist. */
export async function getSchool(schoolId: string): Promise<SchoolRow> {
  const { data, error } = await backendClient.from('schools').select('*').eq('id', schoolId).maybeSingle();
  if (error) throw new Error(`Nu s-au putut încărca setările școlii: ${toUserMessage(error)}`);
  if (!data) throw new Error(schoolNotFoundMessage);
  return data as SchoolRow;
}

/** Writes the values onto the school's row and answers the row as stored. */
export async function updateSchool(schoolId: string, values: Partial<SchoolRow>): Promise<SchoolRow> {
  const { data, error } = await backendClient.from('schools').update(values).eq('id', schoolId).select('*').maybeSingle();
  if (error) throw new Error(`Nu s-au putut actualiza setările: ${toUserMessage(error)}`);
  if (!data) throw new Error(schoolNotFoundMessage);
  return data as SchoolRow;
}
