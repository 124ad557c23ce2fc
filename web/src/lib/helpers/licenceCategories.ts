// The licence category codes: one fixed list, in the order every select, checkbox list and
// filter shows them. The same codes are stored in categories.code, vehicles.category and
// series.category.

export const LICENSE_CATEGORY_CODES = [
  'AM', 'A1', 'A2', 'A',
  'B1', 'B', 'BE',
  'C1', 'C1E', 'C', 'CE',
  'D1', 'D1E', 'D', 'DE', 'D*',
  'Tr', 'Tb', 'Tv'
] as const;

export type LicenseCategoryCode = (typeof LICENSE_CATEGORY_CODES)[number];

export function isLicenseCategoryCode(value: unknown): value is LicenseCategoryCode {
  return typeof value === 'string' && (LICENSE_CATEGORY_CODES as readonly string[]).includes(value);
}
