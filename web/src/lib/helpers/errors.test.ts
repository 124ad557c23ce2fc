import { describe, expect, it } from 'vitest';
import { isDuplicateCnpError, networkErrorMessage, toUserMessage } from './errors';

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

  it('uses the caller fallback', () => {
    expect(toUserMessage({ code: '42501' }, 'Nu s-a putut salva')).toBe('Nu s-a putut salva');
  });

  it('isDuplicateCnpError', () => {
    expect(isDuplicateCnpError({ code: '23505', message: 'students_school_cnp_unique' })).toBe(true);
    expect(isDuplicateCnpError({ code: '23505', message: 'series_school_name_unique' })).toBe(false);
    expect(isDuplicateCnpError({ code: '23503', message: 'students_school_cnp_unique' })).toBe(false);
  });
});
