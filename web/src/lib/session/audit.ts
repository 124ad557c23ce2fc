// Audit records of changes, written after the change itself has succeeded.
import { backendClient } from './backendClient';
import { error as logError } from '$lib/helpers/logger';

export type AuditAction = 'create' | 'update' | 'delete';

export interface AuditLogEntry {
  school_id: string;
  user_id: string | null;
  table_name: string;
  record_id: string;
  action: AuditAction;
  old_values: unknown;
  new_values: unknown;
}

function valuesOrNull(values: unknown): unknown {
  if (values === undefined || values === null) return null;
  if (Array.isArray(values)) return values;
  if (typeof values === 'object' && Object.keys(values as object).length === 0) return null;
  return values;
}

/** Inserts one audit record; a failure is only logged, never passed to the caller. */
export async function writeAuditLog(
  schoolId: string,
  userId: string | null,
  tableName: string,
  recordId: string,
  action: AuditAction,
  oldValues?: unknown,
  newValues?: unknown
): Promise<void> {
  const entry: AuditLogEntry = {
    school_id: schoolId,
    user_id: userId,
    table_name: tableName,
    record_id: recordId,
    action,
    old_values: valuesOrNull(oldValues),
    new_values: valuesOrNull(newValues)
  };
  try {
    const { error } = await backendClient.from('audit_logs').insert(entry);
    if (error) logError('[audit] failed to write audit log', tableName, action, error);
  } catch (cause) {
    logError('[audit] failed to write audit log', tableName, action, cause);
  }
}
