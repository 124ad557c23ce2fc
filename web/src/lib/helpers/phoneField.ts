// The phone field shows the local digits after a fixed +40 and holds the full number.

/** Local digits from what the user typed: digits only, one leading 40 or 0 dropped, at most nine. */
export function localDigitsFromTyped(text: string): string {
  let digits = text.replace(/\D/g, '');
  if (digits.startsWith('40')) digits = digits.slice(2);
  else if (digits.startsWith('0')) digits = digits.slice(1);
  return digits.slice(0, 9);
}

/** Local digits of a stored number, for showing it in the field. */
export function localDigitsFromValue(value: string | null | undefined): string {
  if (!value) return '';
  const compact = value.replace(/[\s-]/g, '');
  if (compact.startsWith('+40')) return compact.slice(3);
  if (compact.startsWith('40')) return compact.slice(2);
  if (compact.startsWith('0')) return compact.slice(1);
  return compact;
}

export function phoneValueFromDigits(digits: string): string {
  return digits === '' ? '' : `+40${digits}`;
}
