-- Dates outside 1900–2100 and the infinities are refused with 22023 (a data
-- error the web interface shows as it is), in every date and timestamp column
-- of the schema (found in the catalogue, so a new column is covered) and in
-- the procedures' date arguments.
BEGIN;
SELECT tests.start(10);

SELECT tests.school('Școala D', 'admin@d.ro') AS school \gset
SELECT tests.populate(:'school') AS fixture \gset

CREATE TEMP VIEW date_columns AS
SELECT c.relname::text AS tbl, a.attname::text AS col, format_type(a.atttypid, a.atttypmod) AS type
  FROM pg_class c
  JOIN pg_namespace n ON n.oid = c.relnamespace
  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
 WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')
   AND a.atttypid IN ('date'::regtype, 'timestamp'::regtype, 'timestamptz'::regtype);
CREATE TEMP TABLE implausible (value text) ON COMMIT DROP;
INSERT INTO implausible VALUES ('infinity'), ('-infinity'), ('4713-01-01 BC'), ('5874897-12-31'), ('1899-12-31'), ('2101-01-01');

SELECT ok((SELECT count(*) FROM date_columns) > 60
          AND (SELECT count(*) FROM date_columns WHERE (tbl, col) IN (('students', 'birth_date'), ('payments', 'payment_date'),
                                                                      ('student_enrollments', 'withdrawn_on'))) = 3,
          'the catalogue lists the date columns, birth dates and payment dates among them');

-- Writes `p_value` into `p_col` of one existing row of `p_tbl`, or into a
-- copy of it; answers the SQLSTATE of the refusal, or why nothing was refused.
CREATE FUNCTION pg_temp.write_date(p_tbl text, p_col text, p_type text, p_value text, p_insert boolean) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  n bigint;
BEGIN
  IF p_insert THEN
    EXECUTE format('INSERT INTO public.%1$I SELECT (jsonb_populate_record(NULL::public.%1$I, to_jsonb(r) || jsonb_build_object(%2$L, $1))).* '
                   'FROM public.%1$I r LIMIT 1', p_tbl, p_col) USING p_value;
  ELSE
    EXECUTE format('UPDATE public.%1$I SET %2$I = $1::%3$s WHERE ctid = (SELECT ctid FROM public.%1$I LIMIT 1)', p_tbl, p_col, p_type)
      USING p_value;
  END IF;
  GET DIAGNOSTICS n = ROW_COUNT;
  RETURN CASE WHEN n = 0 THEN 'no row' ELSE 'accepted' END;
EXCEPTION WHEN OTHERS THEN
  RETURN SQLSTATE;
END
$$;

SELECT is((SELECT string_agg(format('%s.%s=%s: %s', tbl, col, value, outcome), ', ' ORDER BY tbl, col, value)
             FROM (SELECT d.*, i.value, pg_temp.write_date(d.tbl, d.col, d.type, i.value, false) AS outcome
                     FROM date_columns d CROSS JOIN implausible i) r
            WHERE outcome <> '22023'
              -- beyond what a timestamp can hold at all: refused as it is read
              AND NOT (outcome = '22008' AND type <> 'date')),
          NULL, 'no date or timestamp column takes an infinity or a date outside 1900–2100 on update');
SELECT is((SELECT string_agg(format('%s.%s=%s: %s', tbl, col, value, outcome), ', ' ORDER BY tbl, col, value)
             FROM (SELECT d.*, i.value, pg_temp.write_date(d.tbl, d.col, d.type, i.value, true) AS outcome
                     FROM date_columns d CROSS JOIN (VALUES ('infinity'), ('0044-03-15 BC'), ('2200-01-01')) i(value)) r
            WHERE outcome <> '22023'),
          NULL, 'nor in a new row');

-- The first and last days of the range are dates like any other.
SELECT tests.act_as(tests.admin_of(:'school'));
SELECT lives_ok(format('UPDATE students SET birth_date = ''1900-01-01'', id_expiry_date = ''2100-12-31'' WHERE id = %L',
                       :'fixture'::jsonb ->> 'students'), 'the first and last days of the range are accepted');
SELECT throws_ok(format('UPDATE students SET birth_date = ''infinity'' WHERE id = %L', :'fixture'::jsonb ->> 'students'),
                 '22023', 'Data nu este validă: trebuie să fie între 01.01.1900 și 31.12.2100.',
                 'a signed-in user reads the Romanian reason');

-- The procedures' date arguments.
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 1, ''infinity'', ''cash'', NULL, NULL, NULL)',
                        :'school', :'fixture'::jsonb ->> 'student_invoices'),
                 '22023', NULL, 'record_payment refuses an infinite payment date');
SELECT throws_ok(format('SELECT public.record_payment(%L, %L, 1, ''4713-01-01 BC'', ''cash'', NULL, NULL, NULL)',
                        :'school', :'fixture'::jsonb ->> 'student_invoices'),
                 '22023', NULL, 'and one before 1900');
SELECT is((SELECT string_agg(d, ', ') FROM unnest(ARRAY['-infinity', 'infinity', '1850-06-01']) d
            WHERE tests.error_of(format('SELECT public.withdraw_enrollment(%L, %L, ''mutare'')',
                                        :'fixture'::jsonb ->> 'student_enrollments', d)) NOT LIKE '22023%'),
          NULL, 'withdraw_enrollment refuses infinities and old dates');
SELECT throws_ok(format('SELECT * FROM public.get_school_payment_totals(%L, ''-infinity'')', :'school'),
                 '22023', NULL, 'the payment totals take no infinite day');
SELECT tests.act_as_owner();

-- Every procedure a signed-in user calls checks each of its date arguments.
SELECT is((SELECT string_agg(p.proname || '(' || arg || ')', ', ' ORDER BY p.proname, arg)
             FROM pg_proc p
             JOIN pg_namespace n ON n.oid = p.pronamespace
             JOIN pg_language l ON l.oid = p.prolang
             CROSS JOIN LATERAL unnest(p.proargnames[1:p.pronargs], p.proargtypes::oid[]) AS a(arg, type)
            WHERE n.nspname = 'public' AND l.lanname = 'plpgsql' AND a.type = 'date'::regtype
              AND has_function_privilege('authenticated', p.oid, 'EXECUTE') AND p.proname <> 'require_plausible_date'
              AND p.prosrc NOT LIKE '%require_plausible_date(' || arg || '%'),
          NULL, 'every procedure checks its date arguments');

SELECT * FROM finish();
ROLLBACK;
