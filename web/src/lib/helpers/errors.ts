// Backend errors to Romanian messages: the one place that decides what a user reads.

export const defaultErrorMessage = 'A apărut o eroare. Vă rugăm să încercați din nou.';
export const duplicateCnpMessage = 'CNP deja înregistrat în această școală';
export const registrationNumberTakenMessage = 'Numărul de înregistrare este deja folosit în această școală';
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
  ['series_school_name_unique', 'Există deja o serie cu acest nume'],
  ['students_school_enrollment_number_unique', registrationNumberTakenMessage],
  ['student_enrollments_school_number_unique', registrationNumberTakenMessage]
];

export const sessionExpiredMessage = 'Sesiunea a expirat. Autentificați-vă din nou.';
export const deactivatedAccountMessage = 'Contul este dezactivat. Contactați administratorul școlii.';
const tooManyAttemptsMessage = 'Prea multe încercări. Vă rugăm să așteptați un minut înainte de a încerca din nou.';

// Refusals of the authentication service (sign-in, sign-up, password reset), keyed on the
// error's code. Its messages are English and never reach the user.
const authCodeMessages: Record<string, string> = {
  invalid_credentials: 'Email sau parolă incorectă.',
  email_not_confirmed: 'Adresa de email nu a fost confirmată. Deschideți linkul de confirmare primit pe email.',
  user_already_exists: 'Există deja un cont cu această adresă de email.',
  email_exists: 'Există deja un cont cu această adresă de email.',
  weak_password: 'Parola este prea slabă. Folosiți cel puțin 8 caractere, cu litere mari, litere mici și cifre.',
  same_password: 'Parola nouă trebuie să fie diferită de cea veche.',
  email_address_invalid: 'Adresa de email nu este validă.',
  validation_failed: 'Datele introduse nu sunt valide. Verificați adresa de email și parola.',
  user_banned: deactivatedAccountMessage,
  otp_expired: 'Link-ul este invalid sau a expirat. Cereți unul nou.',
  signup_disabled: 'Înregistrarea conturilor noi nu este disponibilă.',
  email_provider_disabled: 'Înregistrarea conturilor noi nu este disponibilă.',
  email_change_not_allowed: 'Schimbarea adresei de email nu este disponibilă.',
  reauthentication_needed: sessionExpiredMessage,
  session_not_found: sessionExpiredMessage,
  session_expired: sessionExpiredMessage,
  refresh_token_not_found: sessionExpiredMessage,
  refresh_token_already_used: sessionExpiredMessage,
  user_not_found: sessionExpiredMessage,
  bad_jwt: sessionExpiredMessage,
  no_authorization: sessionExpiredMessage,
  request_timeout: 'Serverul nu a răspuns la timp. Vă rugăm să încercați din nou.',
  over_request_rate_limit: tooManyAttemptsMessage,
  over_email_send_rate_limit: tooManyAttemptsMessage
};

// The client's own refusals, which carry a name but no code.
const authNameMessages: Record<string, string> = {
  AuthSessionMissingError: sessionExpiredMessage,
  AuthInvalidTokenResponseError: sessionExpiredMessage
};

// The rate-limit texts of the authentication service; the first names the wait in seconds.
const waitPattern = /request this after (\d+) seconds?/;
const rateLimitPattern = /request this after|rate limit/i;

function rateLimitMessage(text: string): string | null {
  const seconds = waitPattern.exec(text)?.[1];
  if (seconds) return `Prea multe încercări. Vă rugăm să așteptați ${seconds} secunde înainte de a încerca din nou.`;
  if (/request this after/.test(text)) return 'Prea multe încercări. Vă rugăm să așteptați 60 secunde înainte de a încerca din nou.';
  return rateLimitPattern.test(text) ? tooManyAttemptsMessage : null;
}

function isAuthError(error: object): boolean {
  return '__isAuthError' in error || (typeof (error as { name?: unknown }).name === 'string' && /^Auth[A-Za-z]*Error$/.test((error as { name: string }).name));
}

function authErrorMessage(error: object, code: unknown, text: string, fallback: string): string {
  const rate = rateLimitMessage(text);
  if (rate) return rate;
  if (typeof code === 'string' && authCodeMessages[code]) return authCodeMessages[code];
  const name = (error as { name?: unknown }).name;
  if (typeof name === 'string' && authNameMessages[name]) return authNameMessages[name];
  return fallback;
}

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

// The desktop shell's native commands fail with an English sentence, the cause after ": "
// (a plain text, not an object). The user reads one Romanian sentence; the raw text is only
// for the log.
// The opener's failure names the file first, then the opener's reason: a PDF's name ends at
// ".pdf: " even when it holds ": " itself.
const notOpenedPatterns = [/^Failed to open (?:PDF|document): (\/.*?\.pdf): /is, /^Failed to open (?:PDF|document): (\/.*?): /s];

/** The path of a file that a native command saved but could not hand to the opener; else null. */
export function savedButNotOpenedPath(error: unknown): string | null {
  if (typeof error !== 'string') return null;
  for (const pattern of notOpenedPatterns) {
    const path = pattern.exec(error)?.[1];
    if (path) return path;
  }
  return null;
}

/** A long path shown by its folder and name only: "…/Descărcări/Contract.pdf". */
export function shortPath(path: string): string {
  const parts = path.split('/').filter((part) => part !== '');
  return parts.length > 2 ? `…/${parts.slice(-2).join('/')}` : path;
}

export const savedButNotOpenedMessage = (path: string): string =>
  `Documentul a fost salvat, dar nu a putut fi deschis automat: ${shortPath(path)}`;

// In order: the first native text that starts with the prefix decides.
const nativeMessages: ReadonlyArray<[string, string]> = [
  ['Could not find Downloads folder', 'Folderul Descărcări nu a fost găsit și nu a putut fi creat'],
  ['Invalid PDF data', 'Documentul primit nu este un PDF valid și nu a fost salvat'],
  ['Failed to decode base64', 'Documentul primit nu este un PDF valid și nu a fost salvat'],
  ['Source file is not a PDF', 'Fișierul nu este un document PDF și nu a fost copiat în Descărcări'],
  ['Not a PDF document', 'Fișierul nu este un document PDF și nu a fost deschis'],
  ['Failed to write PDF to Downloads', 'Documentul nu a putut fi salvat în folderul Descărcări'],
  ['Failed to copy file to Downloads', 'Documentul nu a putut fi copiat în folderul Descărcări'],
  ['Invalid filename', 'Numele fișierului nu este valid'],
  ['Invalid output filename', 'Numele fișierului nu este valid'],
  ['Invalid file path: path traversal', 'Calea fișierului nu este validă'],
  ['Invalid file path', 'Fișierul documentului nu mai există pe acest calculator'],
  ['Source file does not exist', 'Fișierul documentului nu mai există pe acest calculator'],
  ['File path is outside allowed directories', 'Fișierul nu se află într-un folder al aplicației'],
  ['Unknown template', 'Șablonul documentului nu este disponibil în aplicație'],
  ['wkhtmltopdf', 'Convertorul PDF nu a reușit să creeze documentul'],
  ['Failed to execute wkhtmltopdf', 'Convertorul PDF nu a putut fi pornit'],
  ['PDF generation completed but output file was not created', 'Convertorul PDF nu a reușit să creeze documentul'],
  ['Failed to write PDF file', 'PDF-ul nu a putut fi scris pe disc'],
  ['Failed to write temporary HTML file', 'Documentul nu a putut fi pregătit pentru conversie'],
  ['Invalid output path', 'Numele fișierului nu este valid'],
  ['Path traversal detected', 'Numele fișierului nu este valid'],
  ['Failed to create', 'Folderul documentelor nu a putut fi creat'],
  ['Failed to get app data directory', 'Folderul de date al aplicației nu a putut fi găsit'],
  ['Failed to initialize updater', 'Actualizările nu sunt configurate în această versiune a aplicației'],
  ['Failed to check for updates', 'Serverul de actualizări nu a putut fi contactat'],
  ['Failed to install update', 'Actualizarea nu a putut fi instalată'],
  ['No update available', 'Nu există nicio actualizare disponibilă']
];

// The page's own failures raised in English (their cause stays in the log), by the start of the text.
const pageMessages: ReadonlyArray<[string, string]> = [
  ['Failed to generate PDF', 'Documentul nu a putut fi transformat în PDF în browser'],
  ['Template HTML file not available', 'Acest tip de document nu are un șablon HTML în aplicație; încărcați un șablon propriu din Setări']
];

const notAllowedPattern = /^Command \S+ not allowed by ACL$/;

/** A native command's error text as one Romanian sentence; unknown texts give the fallback. */
export function nativeErrorMessage(text: string, fallback: string = defaultErrorMessage): string {
  const saved = savedButNotOpenedPath(text);
  if (saved !== null) return savedButNotOpenedMessage(saved);
  if (notAllowedPattern.test(text)) return 'Operația nu este permisă în această fereastră';
  return nativeMessages.find(([prefix]) => text.startsWith(prefix))?.[1] ?? fallback;
}

export function toUserMessage(error: unknown, fallback: string = defaultErrorMessage): string {
  if (typeof error === 'string') return nativeErrorMessage(error, fallback);
  if (!error || typeof error !== 'object') return fallback;
  const { code, message, details } = error as { code?: unknown; message?: unknown; details?: unknown };
  const text = typeof message === 'string' && message.trim() !== '' ? message : '';

  if ((code === undefined || code === null || code === '') && networkPattern.test(text)) return networkErrorMessage;

  // An authentication refusal is told by its code (its message is English), or by the
  // rate-limit wording the service shares with plain objects.
  if (isAuthError(error) || (typeof code === 'string' && authCodeMessages[code])) {
    return authErrorMessage(error, code, text, fallback);
  }
  const rate = rateLimitMessage(text);
  if (rate && (code === undefined || code === null || code === '')) return rate;

  if (typeof code === 'string' && backendCodePattern.test(code)) {
    if (code === '23505') {
      const haystack = typeof details === 'string' ? `${text} ${details}` : `${text} `;
      for (const [constraint, constraintMessage] of uniqueConstraintMessages) {
        if (haystack.includes(constraint)) return constraintMessage;
      }
    }
    // The bounds of printed texts are checks named after their column.
    if (code === '23514' && /_length_check\b/.test(`${text} ${typeof details === 'string' ? details : ''}`)) return codeMessages['22001'];
    if (code === '22001' && text !== '' && !/^value too long/i.test(text)) return text;
    if (codeMessages[code]) return codeMessages[code];
    if (passThroughCodes.has(code) && text !== '') return text;
    return fallback;
  }

  if (error instanceof Error && text !== '') return pageMessages.find(([prefix]) => text.startsWith(prefix))?.[1] ?? text;
  return fallback;
}

/** How the page of one record says that it is not there: a row that is missing (no row, or PGRST116), and an id that is no id at all (22P02). */
export interface NotFoundTexts {
  missing: string;
  malformed?: string;
}

/**
 * The one reading of "not found" for a record read by its id: its page's text when the read found
 * no row or the id is malformed, null for any other failure (which the caller words itself).
 */
export function notFoundMessage(error: unknown, texts: NotFoundTexts): string | null {
  if (!error) return texts.missing;
  const code = typeof error === 'object' ? (error as { code?: unknown }).code : undefined;
  if (code === 'PGRST116') return texts.missing;
  if (code === '22P02') return texts.malformed ?? texts.missing;
  return null;
}

export function isDuplicateCnpError(error: unknown): boolean {
  if (!error || typeof error !== 'object') return false;
  const { code, message } = error as { code?: unknown; message?: unknown };
  return code === '23505' && typeof message === 'string' && message.includes('students_school_cnp_unique');
}
