// The document snapshot stored with every generated document (student_documents.metadata):
// the values the template was filled with, so that the same document can be made again.
// The row can be written by any staff account through the backend's REST interface, so a
// snapshot is untrusted: its values must be text as this system's data map writes it.
import { sha256Hex } from '$lib/analytics/hash';
import { markupKeys } from './dataMap';
import { extractPlaceholderKeys } from './placeholders';
import type { DocumentDataMap } from './records';

export const snapshotAppVersion = '3.0.0';
/** The platform word stored for documents made inside the desktop window. */
export const desktopPlatformTag = 'desktop';

export interface DocumentSnapshot {
  version: 1;
  generated_at: string;
  dataMap: DocumentDataMap;
  template: { id: string; type_name: string; content_hash: string };
  generation: { platform: string; app_version: string; user_id?: string };
}

export interface SnapshotTemplateIdentity {
  id: string;
  type_name: string;
}

export interface SnapshotGenerationInfo {
  platform: string;
  user_id?: string | null;
}

/** SHA-256 of a template's UTF-8 text, 64 lower-case hex digits. */
export function templateContentHash(template: string): Promise<string> {
  return sha256Hex(template);
}

/** The snapshot of one document: each placeholder key of the template with the map's value, else "". */
export async function createDocumentSnapshot(
  template: string,
  map: DocumentDataMap,
  identity: SnapshotTemplateIdentity,
  generation: SnapshotGenerationInfo
): Promise<DocumentSnapshot> {
  const dataMap: DocumentDataMap = {};
  for (const key of extractPlaceholderKeys(template)) dataMap[key] = Object.hasOwn(map, key) ? map[key] : '';
  const info: DocumentSnapshot['generation'] = { platform: generation.platform, app_version: snapshotAppVersion };
  if (generation.user_id) info.user_id = generation.user_id;
  return {
    version: 1,
    generated_at: new Date().toISOString(),
    dataMap,
    template: { id: identity.id, type_name: identity.type_name, content_hash: await templateContentHash(template) },
    generation: info
  };
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

// Escaped text: no markup character, and "&" only as one of the five references the map writes.
const escapedText = `(?:[^<>"'&]|&(?:amp|lt|gt|quot|#39);)*`;
const escapedPattern = new RegExp(`^${escapedText}$`);
const labelledPart = `(?:Str\\. |Nr\\. |Oraș |Jud\\./sector )<strong>${escapedText}</strong>`;
const markupPatterns: Record<string, RegExp> = {
  'student.previous_name_section': new RegExp(`^(?:Numele anterior <strong>${escapedText}</strong>)?$`),
  'student.address_full_labels': new RegExp(`^(?:${labelledPart}(?:, ${labelledPart})*)?$`)
};
const keyPattern = /^[a-z_][a-z0-9_.]*$/;

/**
 * Whether a snapshot's data map holds only what the data map could have written: lower-case
 * placeholder keys with escaped text, and for the two markup keys exactly the markup the map builds.
 */
export function hasTrustedValues(dataMap: Record<string, unknown>): boolean {
  for (const [key, value] of Object.entries(dataMap)) {
    if (!keyPattern.test(key) || typeof value !== 'string') return false;
    const pattern = markupKeys.includes(key) ? markupPatterns[key] : escapedPattern;
    if (!pattern.test(value)) return false;
  }
  return true;
}

/**
 * A value counts as a snapshot when it has version 1, a text `generated_at`, a data map, the
 * template's identity as texts and a generation record, and its data map carries no markup
 * beyond the two keys the map itself marks up (a tampered snapshot is refused, and the
 * document is then made anew from current data).
 */
export function isValidSnapshot(value: unknown): value is DocumentSnapshot {
  if (!isObject(value) || value.version !== 1 || typeof value.generated_at !== 'string') return false;
  if (!isObject(value.dataMap) || !isObject(value.template) || !isObject(value.generation)) return false;
  const { id, type_name, content_hash } = value.template;
  if (typeof id !== 'string' || typeof type_name !== 'string' || typeof content_hash !== 'string') return false;
  return hasTrustedValues(value.dataMap);
}

export interface RegenerationInfo {
  canRegenerate: boolean;
  hasSnapshot: boolean;
  snapshotVersion?: number;
  generatedAt?: string;
}

/** Whether a stored document can be made again from its snapshot. */
export function getRegenerationInfo(document: { metadata?: unknown } | null | undefined): RegenerationInfo {
  const metadata = document?.metadata;
  if (!isValidSnapshot(metadata)) return { canRegenerate: false, hasSnapshot: false };
  return { canRegenerate: true, hasSnapshot: true, snapshotVersion: metadata.version, generatedAt: metadata.generated_at };
}
