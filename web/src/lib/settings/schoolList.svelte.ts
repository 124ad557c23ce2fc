// The loading every settings list shares: read for the school in effect, read again when a
// super administrator switches school, and never one school's rows shown (or acted on) under
// another, even when an older read answers late.
import { onMount } from 'svelte';
import { fromStore } from 'svelte/store';
import { effectiveSchoolId, currentEffectiveSchoolId } from '$lib/session/adminStore';
import { getCurrentAppUserId, getCurrentSchoolId } from '$lib/services/settings';
import { error as logError } from '$lib/helpers/logger';
import { writeAuditLog, type AuditAction } from '$lib/session/audit';
import { showToast } from '$lib/stores/toasts';

export interface SchoolListOptions<T> {
  /** Reads everything the page lists for one school. */
  read: (schoolId: string) => Promise<T>;
  /** Puts what was read on the page; called only while that school is still the one listed. */
  show: (value: T) => void;
  /** Empties the page before another school's rows are read. */
  clear: () => void;
  /** What the user reads when the first load fails (by default the general message). */
  loadFailed?: string;
  /** The log's words for a failed read of this list. */
  logLabel?: string;
  /** Whether the signed-in user's id is read too (for the audit records the page writes). */
  withActor?: boolean;
}

/** Where the first load finds its school and the signed-in user. */
export interface SchoolListSources {
  currentSchool: () => Promise<string>;
  currentActor: () => Promise<string | null>;
}

/** A change to one listed row, made from the list itself (not through its dialog). */
export interface RowChange {
  table: string;
  id: string;
  action: AuditAction;
  /** The row as listed before the change, for the audit record. */
  old: unknown;
  /** Makes the change for the school in effect; answers the audit record's new values. */
  write: (tenant: string) => Promise<unknown>;
  /** The audit record's actor when it is not the user the list read. */
  actor?: () => Promise<string | null>;
  logLabel: string;
  /** The error toast's text. */
  failed: (cause: unknown) => string;
}

/**
 * The change that deactivates a row: it stays, marked deleted, and its audit record holds the
 * moment it was marked.
 */
export function deactivation(
  change: Omit<RowChange, 'action' | 'write'> & { deactivate: (id: string) => Promise<unknown> }
): RowChange {
  const { deactivate, ...rest } = change;
  return {
    ...rest,
    action: 'update',
    write: async () => {
      const at = new Date().toISOString();
      await deactivate(change.id);
      return { deleted_at: at };
    }
  };
}

export const reloadFailedMessage = 'Eroare la încărcarea datelor';

export class SchoolList<T> {
  loading = $state(true);
  loadError = $state('');
  actorId = $state<string | null>(null);
  /** Set once the first load has ended, well or not; switches wait for it. */
  started = $state(false);
  #listed = '';
  private readonly options: SchoolListOptions<T>;
  private readonly sources: SchoolListSources;

  constructor(options: SchoolListOptions<T>, sources: SchoolListSources) {
    this.options = options;
    this.sources = sources;
  }

  /** The school whose rows are on the page. */
  get school(): string {
    return this.#listed;
  }

  /** The tenant id for a write: the one in effect now, else the one the list was read for. */
  tenantNow = (): string => currentEffectiveSchoolId() || this.#listed;

  async #read(schoolId: string): Promise<void> {
    const value = await this.options.read(schoolId);
    if (schoolId !== this.#listed) return;
    this.options.show(value);
  }

  async start(): Promise<void> {
    try {
      if (this.options.withActor) {
        const [schoolId, actor] = await Promise.all([this.sources.currentSchool(), this.sources.currentActor()]);
        this.actorId = actor;
        this.#listed = schoolId;
      } else {
        this.#listed = await this.sources.currentSchool();
      }
      await this.#read(this.#listed);
    } catch (cause) {
      logError(this.options.logLabel ?? 'Error loading data:', cause);
      this.loadError = this.options.loadFailed ?? reloadFailedMessage;
    } finally {
      this.loading = false;
      this.started = true;
    }
  }

  /** Lists another school's rows; nothing happens before the first load has ended. */
  async switchTo(schoolId: string): Promise<void> {
    if (!schoolId || !this.started || schoolId === this.#listed) return;
    this.#listed = schoolId;
    this.options.clear();
    this.loading = true;
    this.loadError = '';
    try {
      await this.#read(schoolId);
    } catch (cause) {
      logError('Error loading data for school:', cause);
      if (schoolId === this.#listed) this.loadError = reloadFailedMessage;
    } finally {
      if (schoolId === this.#listed) this.loading = false;
    }
  }

  /** Makes a change to a listed row, records it and reads the list again; a failure is logged and told in a toast. */
  async changeRow(change: RowChange): Promise<void> {
    try {
      const tenant = this.tenantNow();
      const values = await change.write(tenant);
      const actor = change.actor ? await change.actor() : this.actorId;
      await writeAuditLog(tenant, actor, change.table, change.id, change.action, change.old, values);
      await this.refresh();
    } catch (cause) {
      logError(change.logLabel, cause);
      showToast(change.failed(cause), 'error');
    }
  }

  /** After a change: the list read again (a failure shows on the list, not on the change). */
  async refresh(): Promise<void> {
    try {
      this.loadError = '';
      await this.#read(this.#listed);
    } catch (cause) {
      logError(this.options.logLabel ?? 'Error loading data:', cause);
      this.loadError = reloadFailedMessage;
    }
  }
}

/**
 * A settings list bound to the page that calls it (during its set-up): read on mount, read
 * again for each school a super administrator switches to.
 */
export function useSchoolList<T>(options: SchoolListOptions<T>): SchoolList<T> {
  const list = new SchoolList(options, { currentSchool: getCurrentSchoolId, currentActor: getCurrentAppUserId });
  const target = fromStore(effectiveSchoolId);
  onMount(() => {
    void list.start();
  });
  $effect(() => {
    const schoolId = target.current;
    if (list.started) void list.switchTo(schoolId);
  });
  return list;
}
