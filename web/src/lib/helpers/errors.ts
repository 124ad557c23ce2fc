// Backend errors to Romanian messages: the one place that decides what a user reads.

export const defaultErrorMessage = 'A apărut o eroare. Vă rugăm să încercați din nou.';
export const duplicateCnpMessage = 'CNP deja înregistrat în această școală';
export const networkErrorMessage = 'Conexiune indisponibilă. Verificați internetul și reîncercați.';

const codeMessages: Record<string, string> = {
  '22P02': 'Identificator invalid',
  PGRST116: 'Înregistrarea nu a fost găsită',
  '23505': 'Există deja o înregistrare cu aceste date',
  '22001': 'Text prea lung',
  '22003': 'Valoare numerică prea mare',
  '23503': 'Referință invalidă'
};

// In order: the first name found in the message and details decides.
const uniqueConstraintMessages: ReadonlyArray<[string, string]> = [
  ['idx_vehicles_registration_school', 'Există deja un vehicul cu acest număr de înmatriculare'],
  ['students_school_cnp_unique', duplicateCnpMessage],
  ['payments_school_receipt_number_key', 'Numărul de chitanță există deja (poate aparține unei plăți anulate)'],
  ['series_school_name_unique', 'Există deja o serie cu acest nume']
];

// Raised by the backend's own procedures with a message meant for the user.
const passThroughCodes = new Set(['P0001', 'P0002', '22023', '55000']);

const networkPattern = /Failed to fetch|NetworkError when attempting to fetch|^(TypeError: )?Load failed$/i;
const backendCodePattern = /^([A-Z0-9]{5}|PGRST\d+)$/;

export function isNetworkError(error: unknown): boolean {
  if (!error || typeof error !== 'object') return false;
  const { code, message } = error as { code?: unknown; message?: unknown };
  if (code !== undefined && code !== null && code !== '') return false;
  return typeof message === 'string' && networkPattern.test(message);
}

export function toUserMessage(error: unknown, fallback: string = defaultErrorMessage): string {
  if (!error || typeof error !== 'object') return fallback;
  const { code, message, details } = error as { code?: unknown; message?: unknown; details?: unknown };
  const text = typeof message === 'string' && message.trim() !== '' ? message : '';

  if ((code === undefined || code === null || code === '') && networkPattern.test(text)) return networkErrorMessage;

  if (typeof code === 'string' && backendCodePattern.test(code)) {
    if (code === '23505') {
      const haystack = typeof details === 'string' ? `${text} ${details}` : `${text} `;
      for (const [constraint, constraintMessage] of uniqueConstraintMessages) {
        if (haystack.includes(constraint)) return constraintMessage;
      }
    }
    if (code === '22001' && text !== '' && !/^value too long/i.test(text)) return text;
    if (codeMessages[code]) return codeMessages[code];
    if (passThroughCodes.has(code) && text !== '') return text;
    return fallback;
  }

  if (error instanceof Error && text !== '') return text;
  return fallback;
}

export function isDuplicateCnpError(error: unknown): boolean {
  if (!error || typeof error !== 'object') return false;
  const { code, message } = error as { code?: unknown; message?: unknown };
  return code === '23505' && typeof message === 'string' && message.includes('students_school_cnp_unique');
}
