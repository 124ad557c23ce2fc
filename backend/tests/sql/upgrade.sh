#!/bin/bash
# The runner (backend/migrate) on the cluster run.sh prepared (PGHOST, PGPORT,
# PGUSER): a database whose numbered migrations were applied before there were
# procedure files ends up with exactly the functions and triggers of a database
# built afresh; a second run applies nothing; a procedure file whose checksum
# changed runs again, alone.
set -uo pipefail
export PGOPTIONS="-c client_min_messages=warning"

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
failures=0
check() {  # description, actual, expected
  if [[ "$2" == "$3" ]]; then echo "ok - $1"; else echo "not ok - $1 (got '$2', expected '$3')"; failures=$((failures + 1)); fi
}
q() { psql -X -q -At -v ON_ERROR_STOP=1 "$@"; }
migrate() { "$source_dir/backend/migrate" -d "$1" 2>&1 >/dev/null | sed -n 's/^backend: applying //p' | tr '\n' ' '; }
# Every function and procedure of the application's schemas with its owner,
# rights and comment, every table trigger and every event trigger.
catalogue() {
  q -d "$1" <<'SQL'
SELECT p.oid::regprocedure, pg_get_userbyid(p.proowner), p.proacl, obj_description(p.oid, 'pg_proc'),
       pg_get_functiondef(p.oid)
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\_%'
   AND p.prokind IN ('f', 'p')
   AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.deptype = 'e')
 ORDER BY p.oid::regprocedure::text;
SELECT t.tgrelid::regclass, t.tgname, t.tgenabled, pg_get_triggerdef(t.oid)
  FROM pg_trigger t WHERE NOT t.tgisinternal ORDER BY t.tgrelid::regclass::text, t.tgname;
SELECT evtname, evtevent, evtfoid::regproc, evtenabled, evttags FROM pg_event_trigger ORDER BY 1;
SQL
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for db in runner_existing runner_fresh; do
  q -d postgres -c "DROP DATABASE IF EXISTS $db" -c "CREATE DATABASE $db"
done

# An existing database: every numbered migration applied and recorded, one
# transaction each, and no procedure file yet.
q -d runner_existing -c "CREATE SCHEMA gateway_meta;
  CREATE TABLE gateway_meta.applied_migrations (name text PRIMARY KEY,
    applied_at timestamptz NOT NULL DEFAULT now(), checksum text)"
for file in "$source_dir"/backend/migrations/*.sql; do
  { cat "$file"; printf '\n;INSERT INTO gateway_meta.applied_migrations (name, checksum) VALUES (%s, %s);\n' \
      "'$(basename "$file")'" "'$(sha256sum "$file" | cut -c1-64)'"; } \
    | q -d runner_existing -1 -f - >/dev/null 2>&1 || echo "not ok - migration $(basename "$file") on the existing database"
done

procedure_files=$(cd "$source_dir/backend" && ls procedures/*.sql | tr '\n' ' ')
check "the existing database gets every procedure file and no migration again" "$(migrate runner_existing)" "$procedure_files"
migrate runner_fresh >/dev/null
catalogue runner_existing > "$work/existing"
catalogue runner_fresh > "$work/fresh"
if diff -u "$work/fresh" "$work/existing" > "$work/diff"; then
  echo "ok - the existing database has the functions and triggers of a fresh one"
else
  echo "not ok - the existing database has the functions and triggers of a fresh one"
  sed 's/^/# /' "$work/diff" | head -n 60
  failures=$((failures + 1))
fi
check "functions were compared" "$(grep -c 'CREATE OR REPLACE FUNCTION public.record_payment' "$work/fresh")" 1

check "a second run applies nothing" "$(migrate runner_fresh)" ""
q -d runner_fresh -c "UPDATE gateway_meta.applied_procedures SET checksum = 'earlier' WHERE name = 'procedures/payments.sql'"
check "a procedure file whose checksum changed runs again, alone" "$(migrate runner_fresh)" "procedures/payments.sql "

for db in runner_existing runner_fresh; do q -d postgres -c "DROP DATABASE $db"; done
[[ $failures == 0 ]]
