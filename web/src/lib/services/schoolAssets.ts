// Branding images in file storage: checked, redrawn at the kind's size, and stored in the
// school's folder under a fixed name, so a new image replaces the old one.
import { backendClient } from '$lib/session/backendClient';
import { error as logError } from '$lib/helpers/logger';
import { bytesToBase64 } from '$lib/helpers/base64';
import {
  SCHOOL_IMAGE_BUCKET,
  checkSchoolImageFile,
  imageMessages,
  redrawAsPng,
  schoolImageObjectName,
  schoolImageSpec,
  schoolImageSpecs,
  type SchoolImageColumn,
  type SchoolImageKey
} from '$lib/settings/brandingImages';
import type { SchoolImages } from '$lib/documents/schoolImages';

/** Stores the image and answers its public address; throws a Romanian text. */
export async function uploadSchoolImage(file: File, schoolId: string, key: SchoolImageKey): Promise<string> {
  const refused = checkSchoolImageFile(file);
  if (refused) throw new Error(refused);
  const spec = schoolImageSpec(key);
  const png = await redrawAsPng(file, spec.width, spec.height);
  const name = schoolImageObjectName(schoolId, key);
  const bucket = backendClient.storage.from(SCHOOL_IMAGE_BUCKET);
  let failure: unknown = null;
  try {
    const { error } = await bucket.upload(name, png, { contentType: 'image/png', upsert: true });
    failure = error;
  } catch (cause) {
    failure = cause;
  }
  if (failure) {
    logError('[storage] Upload error:', failure);
    throw new Error(imageMessages.uploadFailed);
  }
  return bucket.getPublicUrl(name).data.publicUrl;
}

/** How long one image may take to arrive for a document. */
const imageReadLimitMs = 15_000;

async function readStoredImage(name: string): Promise<string | null> {
  const address = backendClient.storage.from(SCHOOL_IMAGE_BUCKET).getPublicUrl(name).data.publicUrl;
  const response = await fetch(address, { signal: AbortSignal.timeout(imageReadLimitMs), cache: 'no-store' });
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
  return bytesToBase64(new Uint8Array(await response.arrayBuffer()));
}

/**
 * The school's branding images for a document made in the page, as base64 PNG: each kind the
 * school row names is read from the school's own folder in storage (never from the address
 * stored in the row). A kind that cannot be read is left out, and the document prints its
 * empty place, as the desktop does without a cached image.
 */
export async function readSchoolImages(school: { id: string } & Partial<Record<SchoolImageColumn, string | null>>): Promise<SchoolImages> {
  const images: SchoolImages = {};
  await Promise.all(
    schoolImageSpecs.map(async ({ key, column }) => {
      if (!school[column]) return;
      try {
        images[key] = await readStoredImage(schoolImageObjectName(school.id, key));
      } catch (cause) {
        logError(`[storage] The ${key} image could not be read for the document:`, cause);
      }
    })
  );
  return images;
}
