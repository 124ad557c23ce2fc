// The school's five branding images: where each is stored and the size it is stored at.

export type SchoolImageKey = 'logo' | 'director_signature' | 'manager_signature' | 'secretary_signature' | 'stamp';

export type SchoolImageColumn =
  | 'logo_url'
  | 'director_signature_url'
  | 'manager_signature_url'
  | 'secretary_signature_url'
  | 'school_stamp_url';

export interface SchoolImageSpec {
  key: SchoolImageKey;
  label: string;
  hint: string;
  width: number;
  height: number;
  column: SchoolImageColumn;
}

export const schoolImageSpecs: readonly SchoolImageSpec[] = [
  { key: 'logo', label: 'Logo Școală', hint: 'PNG transparent, 300×300px', width: 300, height: 300, column: 'logo_url' },
  { key: 'director_signature', label: 'Semnătură Director', hint: 'PNG transparent, 200×80px', width: 200, height: 80, column: 'director_signature_url' },
  { key: 'manager_signature', label: 'Semnătură Administrator', hint: 'PNG transparent, 200×80px', width: 200, height: 80, column: 'manager_signature_url' },
  { key: 'secretary_signature', label: 'Semnătură Secretar', hint: 'PNG transparent, 200×80px', width: 200, height: 80, column: 'secretary_signature_url' },
  { key: 'stamp', label: 'Ștampilă Școală', hint: 'PNG transparent, 150×150px', width: 150, height: 150, column: 'school_stamp_url' }
];

export const SCHOOL_IMAGE_BUCKET = 'school-assets';
export const MAX_SCHOOL_IMAGE_BYTES = 2 * 1024 * 1024;

export const imageMessages = {
  notPng: 'Doar fișiere PNG sunt acceptate.',
  tooLarge: 'Fișierul este prea mare (max 2MB).',
  unreadable: 'Fișierul nu poate fi citit. Alegeți alt fișier PNG.',
  uploadFailed: 'Eroare la încărcare. Verificați conexiunea și încercați din nou.',
  failedWithoutText: 'Eroare la încărcare.'
} as const;

export function schoolImageSpec(key: SchoolImageKey): SchoolImageSpec {
  const spec = schoolImageSpecs.find((candidate) => candidate.key === key);
  if (!spec) throw new Error(`Unknown school image ${key}`);
  return spec;
}

/** The storage object of a school's image: in the school's own folder, one per kind. */
export function schoolImageObjectName(schoolId: string, key: SchoolImageKey): string {
  return `${schoolId}/${key}.png`;
}

/** Checks that need no decoding: the type the browser reports, and the size. */
export function checkSchoolImageFile(file: Pick<File, 'type' | 'size'>): string | null {
  if (file.type !== 'image/png') return imageMessages.notPng;
  if (file.size > MAX_SCHOOL_IMAGE_BYTES) return imageMessages.tooLarge;
  return null;
}

/** The picture drawn onto a canvas of exactly the given size (stretched, not kept in aspect) as PNG. */
export async function redrawAsPng(file: Blob, width: number, height: number): Promise<Blob> {
  try {
    const bitmap = await createImageBitmap(file);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no 2d context');
    context.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!png) throw new Error('PNG encoding failed');
    return png;
  } catch {
    throw new Error(imageMessages.unreadable);
  }
}
