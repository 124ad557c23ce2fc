import { describe, expect, it } from 'vitest';
import { AuthApiError, AuthRetryableFetchError, AuthSessionMissingError, AuthWeakPasswordError } from '@supabase/supabase-js';
import { isDuplicateCnpError, networkErrorMessage, notFoundMessage, savedButNotOpenedPath, sessionExpiredMessage, toUserMessage } from './errors';

const fallback = 'A apărut o eroare. Vă rugăm să încercați din nou.';

describe('toUserMessage', () => {
  it.each([
    ['nothing', null, fallback],
    ['a text', 'boom', fallback],
    ['series name', { code: '23505', message: 'duplicate key value violates unique constraint "series_school_name_unique"' }, 'Există deja o serie cu acest nume'],
    ['plate in details', { code: '23505', message: 'duplicate key', details: 'Key violates idx_vehicles_registration_school' }, 'Există deja un vehicul cu acest număr de înmatriculare'],
    ['student CNP', { code: '23505', message: 'violates "students_school_cnp_unique"' }, 'CNP deja înregistrat în această școală'],
    ['receipt number', { code: '23505', message: 'payments_school_receipt_number_key' }, 'Numărul de chitanță există deja (poate aparține unei plăți anulate)'],
    ['unknown unique', { code: '23505', message: 'violates "other_unique"' }, 'Există deja o înregistrare cu aceste date'],
    ['custom too long', { code: '22001', message: 'Numele este prea lung' }, 'Numele este prea lung'],
    ['plain too long', { code: '22001', message: 'value too long for type character varying(10)' }, 'Text prea lung'],
    ['printed text bound', { code: '23514', message: 'new row for relation "schools" violates check constraint "schools_name_length_check"' }, 'Text prea lung'],
    ['other check', { code: '23514', message: 'violates check constraint "series_name_check"' }, fallback],
    ['bad id', { code: '22P02', message: 'invalid input syntax for type uuid' }, 'Identificator invalid'],
    ['no row', { code: 'PGRST116', message: 'JSON object requested, multiple (or no) rows returned' }, 'Înregistrarea nu a fost găsită'],
    ['numeric', { code: '22003', message: 'numeric field overflow' }, 'Valoare numerică prea mare'],
    ['reference', { code: '23503', message: 'violates foreign key' }, 'Referință invalidă'],
    ['raised text', { code: 'P0001', message: 'Plata depășește restul de plată' }, 'Plata depășește restul de plată'],
    ['raised empty', { code: 'P0001', message: '' }, fallback],
    ['raised blank', { code: '55000', message: '   ' }, fallback],
    ['other code', { code: '42501', message: 'permission denied for table students' }, fallback],
    ['other gateway code', { code: 'PGRST301', message: 'JWT expired' }, fallback],
    ['offline', { message: 'Failed to fetch' }, networkErrorMessage],
    ['offline firefox', { message: 'NetworkError when attempting to fetch resource.' }, networkErrorMessage],
    ['offline webkit', new TypeError('Load failed'), networkErrorMessage],
    ['webkit prefixed', { message: 'TypeError: Load failed' }, networkErrorMessage],
    ['not exactly load failed', { message: 'Load failed twice' }, fallback],
    ['plain Error', new Error('User not authenticated'), 'User not authenticated'],
    ['plain object', { message: 'secret internals' }, fallback]
  ])('%s', (_name, error, message) => {
    expect(toUserMessage(error)).toBe(message);
  });

  // The refusals the sign-in, sign-up and reset pages meet, as supabase-js hands them over.
  it.each([
    ['wrong password', new AuthApiError('Invalid login credentials', 400, 'invalid_credentials'), 'Email sau parolă incorectă.'],
    ['not confirmed', new AuthApiError('Email not confirmed', 400, 'email_not_confirmed'), 'Adresa de email nu a fost confirmată. Deschideți linkul de confirmare primit pe email.'],
    ['registered', new AuthApiError('User already registered', 422, 'user_already_exists'), 'Există deja un cont cu această adresă de email.'],
    ['registered, hosted code', new AuthApiError('A user with this email address has already been registered', 422, 'email_exists'), 'Există deja un cont cu această adresă de email.'],
    ['weak password', new AuthWeakPasswordError('Password should be at least 6 characters.', 422, ['length']), 'Parola este prea slabă. Folosiți cel puțin 8 caractere, cu litere mari, litere mici și cifre.'],
    ['weak password, api', new AuthApiError('Password should be at least 6 characters.', 422, 'weak_password'), 'Parola este prea slabă. Folosiți cel puțin 8 caractere, cu litere mari, litere mici și cifre.'],
    ['same password', new AuthApiError('New password should be different from the old password.', 422, 'same_password'), 'Parola nouă trebuie să fie diferită de cea veche.'],
    ['bad address', new AuthApiError('Unable to validate email address: invalid format', 400, 'validation_failed'), 'Datele introduse nu sunt valide. Verificați adresa de email și parola.'],
    ['deactivated', new AuthApiError('Contul este dezactivat. Contactați administratorul școlii.', 400, 'user_banned'), 'Contul este dezactivat. Contactați administratorul școlii.'],
    ['expired link', new AuthApiError('Email link is invalid or has expired', 403, 'otp_expired'), 'Link-ul este invalid sau a expirat. Cereți unul nou.'],
    ['expired session', new AuthApiError('Session from session_id claim in JWT does not exist', 403, 'session_not_found'), sessionExpiredMessage],
    ['no session on reset', new AuthSessionMissingError(), sessionExpiredMessage],
    ['e-mail wait', new AuthApiError('For security purposes, you can only request this after 37 seconds.', 429, 'over_email_send_rate_limit'), 'Prea multe încercări. Vă rugăm să așteptați 37 secunde înainte de a încerca din nou.'],
    ['request limit', new AuthApiError('Request rate limit reached', 429, 'over_request_rate_limit'), 'Prea multe încercări. Vă rugăm să așteptați un minut înainte de a încerca din nou.'],
    ['wait without a code', { message: 'For security purposes, you can only request this after 12 seconds.' }, 'Prea multe încercări. Vă rugăm să așteptați 12 secunde înainte de a încerca din nou.'],
    ['wait without seconds', { message: 'you can only request this after a while' }, 'Prea multe încercări. Vă rugăm să așteptați 60 secunde înainte de a încerca din nou.'],
    ['limit without a code', { message: 'email rate limit exceeded' }, 'Prea multe încercări. Vă rugăm să așteptați un minut înainte de a încerca din nou.'],
    ['code on a plain object', { code: 'invalid_credentials', message: 'Invalid login credentials' }, 'Email sau parolă incorectă.'],
    ['offline sign-in', new AuthRetryableFetchError('Failed to fetch', 0), networkErrorMessage],
    ['unknown auth code', new AuthApiError('Something new happened', 400, 'brand_new_code'), fallback],
    ['sign-up step', new Error('Eroare la crearea școlii: CUI existent'), 'Eroare la crearea școlii: CUI existent']
  ])('auth: %s', (_name, error, message) => {
    expect(toUserMessage(error)).toBe(message);
  });

  it('uses the caller fallback', () => {
    expect(toUserMessage({ code: '42501' }, 'Nu s-a putut salva')).toBe('Nu s-a putut salva');
  });

  it('isDuplicateCnpError', () => {
    expect(isDuplicateCnpError({ code: '23505', message: 'students_school_cnp_unique' })).toBe(true);
    expect(isDuplicateCnpError({ code: '23505', message: 'series_school_name_unique' })).toBe(false);
    expect(isDuplicateCnpError({ code: '23503', message: 'students_school_cnp_unique' })).toBe(false);
  });

  // The desktop commands' English error texts, as the bridge rejects with them.
  it.each([
    [
      'saved, opener failed',
      'Failed to open PDF: /home/ana/Descărcări/Chitanta_12.pdf: xdg-open: no method available for opening it',
      'Documentul a fost salvat, dar nu a putut fi deschis automat: …/Descărcări/Chitanta_12.pdf'
    ],
    [
      'a name holding ": "',
      'Failed to open document: /d/documents/generated/s1/Contract: Pop.pdf: exit code 3',
      'Documentul a fost salvat, dar nu a putut fi deschis automat: …/s1/Contract: Pop.pdf'
    ],
    ['no download folder', 'Could not find Downloads folder', 'Folderul Descărcări nu a fost găsit și nu a putut fi creat'],
    ['not a PDF', 'Invalid PDF data: the bytes do not begin with %PDF-', 'Documentul primit nu este un PDF valid și nu a fost salvat'],
    ['converter', 'wkhtmltopdf failed with exit code Some(1).\nStderr: boom\nStdout: ', 'Convertorul PDF nu a reușit să creeze documentul'],
    ['updater key', 'Failed to initialize updater: no public key for update signatures is configured', 'Actualizările nu sunt configurate în această versiune a aplicației'],
    ['refused by the window', 'Command plugin:shell|execute not allowed by ACL', 'Operația nu este permisă în această fereastră'],
    ['opening a file that is no PDF', 'Not a PDF document: /home/ana/Descărcări/x.desktop', 'Fișierul nu este un document PDF și nu a fost deschis'],
    ['unknown text', 'Something native went wrong', fallback]
  ])('native: %s', (_name, error, message) => {
    expect(toUserMessage(error)).toBe(message);
  });

  // The page's own failures raised in English: the user reads Romanian, the raw text is logged.
  it.each([
    ['in-page conversion', new Error('Failed to generate PDF: html2canvas: unable to render'), 'Documentul nu a putut fi transformat în PDF în browser'],
    [
      'no template',
      new Error('Template HTML file not available for this type'),
      'Acest tip de document nu are un șablon HTML în aplicație; încărcați un șablon propriu din Setări'
    ],
    ['a Romanian text of our own', new Error('Chitanța a fost anulată'), 'Chitanța a fost anulată']
  ])('page: %s', (_name, error, message) => {
    expect(toUserMessage(error)).toBe(message);
  });

  it('tells the saved path only for an opener failure', () => {
    expect(savedButNotOpenedPath('Failed to open PDF: /x/Descărcări/A (2).pdf: exit code 4')).toBe('/x/Descărcări/A (2).pdf');
    expect(savedButNotOpenedPath('Failed to write PDF to Downloads: No space left on device')).toBeNull();
    expect(savedButNotOpenedPath(new Error('Failed to open PDF: /x/a.pdf: y'))).toBeNull();
  });
});

describe('notFoundMessage', () => {
  const texts = { missing: 'Factura nu a fost găsită sau nu aparține școlii selectate', malformed: 'Factura nu a fost găsită' };
  it.each([
    ['no row and no error', null, texts, texts.missing],
    ['no row (PGRST116)', { code: 'PGRST116', message: 'JSON object requested, multiple (or no) rows returned' }, texts, texts.missing],
    ['malformed id (22P02)', { code: '22P02', message: 'invalid input syntax for type uuid' }, texts, texts.malformed],
    ['malformed id, one text', { code: '22P02' }, { missing: 'Serie nu a fost găsită' }, 'Serie nu a fost găsită'],
    ['another failure', { code: '42501', message: 'permission denied' }, texts, null],
    ['offline', new TypeError('Failed to fetch'), texts, null]
  ])('%s', (_name, error, given, message) => {
    expect(notFoundMessage(error, given)).toBe(message);
  });
});
