// The school's five branding images in a document: each placeholder becomes the inline picture,
// or, without one, the same empty space the native fill leaves (nothing for the logo, a blank
// line for a signature or the stamp), so that a document looks the same on every path.
import { fillTemplate } from './placeholders';

export type SchoolImageKind = 'logo' | 'director_signature' | 'manager_signature' | 'secretary_signature' | 'stamp';

/** Each kind's picture as base64 PNG bytes; a kind that is absent or null has none. */
export type SchoolImages = Partial<Record<SchoolImageKind, string | null>>;

const signatureLine =
  '<span style="display:inline-block; width:180px; border-bottom:1px solid #000; margin-top:10px;">&nbsp;</span>';
const stampLine =
  '<span style="display:inline-block; width:80px; border-bottom:1px solid #000; margin-top:10px;">&nbsp;</span>';

/** Placeholder, the image's style and what stands there without it: as the native fill writes them. */
export const schoolImagePlaces: ReadonlyArray<{ kind: SchoolImageKind; key: string; style: string; without: string }> = [
  { kind: 'logo', key: 'school.logo_img', style: 'display:block; margin:0 auto 8px auto; max-height:72px;', without: '' },
  { kind: 'director_signature', key: 'school.director_signature_img', style: 'display:block; max-height:120px;', without: signatureLine },
  { kind: 'manager_signature', key: 'school.manager_signature_img', style: 'display:block; max-height:120px;', without: signatureLine },
  { kind: 'secretary_signature', key: 'school.secretary_signature_img', style: 'display:block; max-height:120px;', without: signatureLine },
  { kind: 'stamp', key: 'school.stamp_img', style: 'display:block; max-height:108px;', without: stampLine }
];

/** The school's image placeholder keys. */
export const imagePlaceholderKeys: readonly string[] = schoolImagePlaces.map((place) => place.key);

const base64Pattern = /^[A-Za-z0-9+/]+={0,2}$/;

/** Puts the school's images (or their empty places) into the filled template. */
export function placeSchoolImages(html: string, images: SchoolImages = {}): string {
  const values: Record<string, string> = {};
  for (const { kind, key, style, without } of schoolImagePlaces) {
    const base64 = images[kind];
    // Only base64 text goes into the attribute: nothing else can end up in the markup.
    values[key] = base64 && base64Pattern.test(base64) ? `<img src="data:image/png;base64,${base64}" style="${style}" />` : without;
  }
  return fillTemplate(html, values);
}

/** A data map without the image keys (a snapshot holds them empty): the images are placed apart. */
export function withoutImageKeys(map: Record<string, string>): Record<string, string> {
  return Object.fromEntries(Object.entries(map).filter(([key]) => !imagePlaceholderKeys.includes(key)));
}
