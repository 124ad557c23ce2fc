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

export interface AuditedSave<Values extends object, Row extends { id: string }> {
  schoolId: string;
  actorId: string | null;
  table: string;
  /** The row as it was before the change; null for a new row. */
  old: Row | null;
  values: Values;
  update: (id: string, values: Values) => Promise<unknown>;
  create: (values: Values & { school_id: string }) => Promise<Row>;
}

/**
 * A settings dialog's save: the row changed, or created in the school, and then its audit
 * record (the old row and the values written, or the new row as the backend answered it).
 */
export async function saveWithAudit<Values extends object, Row extends { id: string }>(save: AuditedSave<Values, Row>): Promise<void> {
  const { schoolId, actorId, table, old, values } = save;
  if (old) {
    await save.update(old.id, values);
    await writeAuditLog(schoolId, actorId, table, old.id, 'update', old, values);
    return;
  }
  if (!schoolId) throw new Error('Nu s-a putut identifica școala');
  const created = await save.create({ school_id: schoolId, ...values });
  await writeAuditLog(schoolId, actorId, table, created.id, 'create', null, created);
}
