// Branding images in file storage: checked, redrawn at the kind's size, and stored in the
// school's folder under a fixed name, so a new image replaces the old one.
import { backendClient } from '$lib/session/backendClient';
import { error as logError } from '$lib/helpers/logger';
import {
  SCHOOL_IMAGE_BUCKET,
  checkSchoolImageFile,
  imageMessages,
  redrawAsPng,
  schoolImageObjectName,
  schoolImageSpec,
  type SchoolImageKey
} from '$lib/settings/brandingImages';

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
