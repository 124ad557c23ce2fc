-- For the seeds: a CNP's first twelve digits completed with their control digit
-- (weights 279146358279, the sum modulo 11, where 10 counts as 1).
CREATE OR REPLACE FUNCTION pg_temp.cnp_with_control(p_first12 text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_first12 || CASE WHEN r = 10 THEN '1' ELSE r::text END
    FROM (SELECT (sum(substr(p_first12, i, 1)::int * substr('279146358279', i, 1)::int) % 11)::int AS r
            FROM generate_series(1, 12) AS i) AS t
$$;
