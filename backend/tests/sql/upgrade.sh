#!/bin/bash
# The runner (backend/migrate) on the cluster run.sh prepared (PGHOST, PGPORT,
# PGUSER). Two existing databases made from the numbered migrations of the last
# commit whose migrations still carried whole function bodies: one brought up
# to date by that commit's runner, one whose migrations were applied before
# there were procedure files. Today's runner upgrades both without a warning or
# a migration run again, and they end up with exactly the functions and
# triggers of a database built afresh; a fresh database keeps no stand-in body;
# a second run applies nothing; a procedure file whose checksum changed runs
# again, alone; an applied migration edited otherwise is still reported.
set -uo pipefail
export PGOPTIONS="-c client_min_messages=warning"

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
stand_in="stand-in: the body is in backend/procedures"
failures=0
check() {  # description, actual, expected
  if [[ "$2" == "$3" ]]; then echo "ok - $1"; else echo "not ok - $1 (got '$2', expected '$3')"; failures=$((failures + 1)); fi
}
q() { psql -X -q -At -v ON_ERROR_STOP=1 "$@"; }
# Runs a runner on a database; its messages are left in $work/said.
migrate_with() {  # runner, database
  "$1" -d "$2" 2>"$work/said" >/dev/null \
    || { echo "not ok - $1 on $2: $(tail -n 3 "$work/said")"; failures=$((failures + 1)); }
}
applying() { sed -n 's/^backend: applying //p' "$work/said" | tr '\n' ' '; }
warnings() { grep -c 'warning' "$work/said"; }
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
databases="runner_existing runner_unprocedured runner_fresh"
for db in $databases; do
  q -d postgres -c "DROP DATABASE IF EXISTS $db" -c "CREATE DATABASE $db"
done

# The backend as it was just before the migrations' function bodies gave way
# to stand-ins: the parent of the first commit that wrote a stand-in.
git() { command git -C "$source_dir" "$@"; }
first=$(git log --reverse --format=%H -S "$stand_in" -- backend/migrations 2>/dev/null | head -n 1)
# The former texts come from the repository's history; a clone made without it
# (shallow, or an exported tree) runs only the checks of a fresh database.
history=true
if [[ -z $first ]] || ! git cat-file -e "$first^" 2>/dev/null; then
  history=false
  echo "# SKIP the upgrades of former databases: this clone has no history to take their migrations from"
fi
if $history; then
mkdir "$work/old"
git archive "$first^" backend/migrate backend/migrations backend/procedures | tar -x -C "$work/old"
old_migrations=$(cd "$work/old/backend/migrations" && ls *.sql)
new_migrations=$(cd "$source_dir/backend/migrations" && ls *.sql | grep -vxF "$old_migrations")

migrate_with "$work/old/backend/migrate" runner_existing
migrate_with "$source_dir/backend/migrate" runner_existing
check "the runner upgrades the existing database without a warning" "$(warnings)" 0
check "no migration the existing database had applied runs again" \
  "$(applying | tr ' ' '\n' | grep -xF "$old_migrations" | tr '\n' ' ')" ""
check "the migrations added since then are applied" \
  "$(applying | tr ' ' '\n' | grep -v '^procedures/' | grep -v '^$' | tr '\n' ' ')" "$(for name in $new_migrations; do printf '%s ' "$name"; done)"
check "the existing database records the current checksum of every migration" \
  "$(for file in "$source_dir"/backend/migrations/*.sql; do echo "$(basename "$file") $(sha256sum "$file" | cut -c1-64)"; done)" \
  "$(q -d runner_existing -c "SELECT name || ' ' || checksum FROM gateway_meta.applied_migrations ORDER BY name")"
migrate_with "$source_dir/backend/migrate" runner_existing
check "a second run on the existing database applies nothing and warns of nothing" "$(applying)$(warnings)" 0

# Before there were procedure files: every numbered migration applied and
# recorded, one transaction each, and nothing else.
q -d runner_unprocedured -c "CREATE SCHEMA gateway_meta;
  CREATE TABLE gateway_meta.applied_migrations (name text PRIMARY KEY,
    applied_at timestamptz NOT NULL DEFAULT now(), checksum text)"
for file in "$work"/old/backend/migrations/*.sql; do
  { cat "$file"; printf '\n;INSERT INTO gateway_meta.applied_migrations (name, checksum) VALUES (%s, %s);\n' \
      "'$(basename "$file")'" "'$(sha256sum "$file" | cut -c1-64)'"; } \
    | q -d runner_unprocedured -1 -f - >/dev/null 2>&1 || echo "not ok - migration $(basename "$file") on the database without procedure files"
done
migrate_with "$source_dir/backend/migrate" runner_unprocedured
procedure_files=$(cd "$source_dir/backend" && ls procedures/*.sql | tr '\n' ' ')
check "the database without procedure files gets the newer migrations and every procedure file, without a warning" \
  "$(applying)$(warnings)" "$(for name in $new_migrations; do printf '%s ' "$name"; done)${procedure_files}0"
fi

migrate_with "$source_dir/backend/migrate" runner_fresh
check "a fresh database builds without a warning" "$(warnings)" 0
check "no function of a fresh database keeps a stand-in body" \
  "$(q -d runner_fresh -c "SELECT string_agg(oid::regprocedure::text, ' ') FROM pg_proc WHERE prosrc LIKE '%$stand_in%'")" ""
catalogue runner_fresh > "$work/fresh"
same_as_fresh() {  # database, its name in the report
  catalogue "$1" > "$work/$1"
  if diff -u "$work/fresh" "$work/$1" > "$work/diff"; then
    echo "ok - $2 has the functions and triggers of a fresh database"
  else
    echo "not ok - $2 has the functions and triggers of a fresh database"
    sed 's/^/# /' "$work/diff" | head -n 60
    failures=$((failures + 1))
  fi
}
check "functions were compared" "$(grep -c 'CREATE OR REPLACE FUNCTION public.record_payment' "$work/fresh")" 1
if $history; then
for db in runner_existing runner_unprocedured; do
  same_as_fresh "$db" "$db"
done

# A school's database last brought up to date before a later migration, still
# holding that time's demo school, two students sharing a number and two
# enrolments sharing one: each pending migration works on the rows it finds
# without a function the procedure files have not yet given a body, the two
# later rows of each pair take the school's next numbers (students first),
# the counter stands at the last number given, and nothing else changes.
behind_school() {  # database, commit: its migrations applied as its runner did, its demo school loaded
  local db=$1 tree=$work/tree_$1 file
  mkdir "$tree"
  git archive "$2" backend/migrations backend/seed | tar -x -C "$tree"
  q -d postgres -c "DROP DATABASE IF EXISTS $db" -c "CREATE DATABASE $db"
  q -d "$db" -c "CREATE SCHEMA gateway_meta;
    CREATE TABLE gateway_meta.applied_migrations (name text PRIMARY KEY,
      applied_at timestamptz NOT NULL DEFAULT now(), checksum text)"
  for file in "$tree"/backend/migrations/*.sql; do
    { cat "$file"; printf '\n;INSERT INTO gateway_meta.applied_migrations (name, checksum) VALUES (%s, %s);\n' \
        "'$(basename "$file")'" "'$(sha256sum "$file" | cut -c1-64)'"; } \
      | q -d "$db" -1 -f - >/dev/null 2>"$work/said" \
      || { echo "not ok - migration $(basename "$file") as of $2: $(tail -n 2 "$work/said")"; failures=$((failures + 1)); }
  done
  q -d "$db" -1 -f "$tree/backend/seed/demo.sql" >/dev/null 2>"$work/said" \
    || { echo "not ok - the demo school as of $2: $(tail -n 2 "$work/said")"; failures=$((failures + 1)); }
}
# What an upgrade must leave as it was: the rows of each table that holds a
# school's records and every registration number but the two given again.
untouched() {  # database, the ids of the two rows given new numbers
  q -d "$1" -v moved="$2" <<'SQL'
SELECT concat_ws(' ', (SELECT count(*) FROM public.students), (SELECT count(*) FROM public.student_enrollments),
                 (SELECT count(*) FROM public.student_invoices), (SELECT count(*) FROM public.payment_schedule),
                 (SELECT count(*) FROM public.payments), (SELECT sum(amount) FROM public.payments),
                 (SELECT count(*) FROM public.payment_allocations));
SELECT string_agg(id || ' ' || coalesce(enrollment_number, '-'), ', ' ORDER BY id)
  FROM (SELECT id, enrollment_number FROM public.students UNION ALL
        SELECT id, enrollment_number FROM public.student_enrollments) AS numbered
 WHERE NOT id::text = ANY (string_to_array(:'moved', ' '));
SQL
}
for added in 0340_registration_numbers 0310_replace_document_enrollments 0240_plausible_dates; do
  db=behind_$added
  commit=$(git log --diff-filter=A --format=%H -- "backend/migrations/$added.sql" | tail -n 1)
  behind_school "$db" "$commit^"
  # The later of two live rows is given the number of the earliest one; the
  # school's highest number is taken before, as every number the demo gives
  # is a plain one.
  pair=$(q -d "$db" <<'SQL'
WITH s AS (SELECT id, enrollment_number FROM public.students WHERE deleted_at IS NULL ORDER BY created_at, id),
     e AS (SELECT id, enrollment_number FROM public.student_enrollments WHERE deleted_at IS NULL ORDER BY created_at, id)
SELECT (SELECT id FROM s OFFSET 3 LIMIT 1), (SELECT enrollment_number FROM s LIMIT 1),
       (SELECT id FROM e OFFSET 3 LIMIT 1), (SELECT enrollment_number FROM e LIMIT 1),
       (SELECT max(enrollment_number::bigint) FROM (SELECT enrollment_number FROM public.students UNION ALL
                                                    SELECT enrollment_number FROM public.student_enrollments) AS n),
       (SELECT count(DISTINCT school_id) FROM public.students)
SQL
)
  IFS='|' read -r student student_number enrolment enrolment_number highest schools <<<"$pair"
  check "the demo school as of $added holds numbered students and enrolments" \
    "$schools $([[ -n $student && -n $enrolment && $highest -gt 0 ]] && echo numbered)" "1 numbered"
  q -d "$db" -c "UPDATE public.students SET enrollment_number = '$student_number' WHERE id = '$student'" \
    -c "UPDATE public.student_enrollments SET enrollment_number = '$enrolment_number' WHERE id = '$enrolment'"
  untouched "$db" "$student $enrolment" > "$work/before"
  migrate_with "$source_dir/backend/migrate" "$db"
  check "a database as of $added upgrades without a warning" "$(grep -c 'not ok\|warning\|ERROR' "$work/said")" 0
  untouched "$db" "$student $enrolment" > "$work/after"
  check "the upgrade as of $added keeps every record and every other number" \
    "$(diff "$work/before" "$work/after")$(grep -c . "$work/before")" 2
  check "the numbers given twice as of $added: the later rows take the next ones, the counter the last" \
    "$(q -d "$db" -c "SELECT (SELECT enrollment_number FROM public.students WHERE id = '$student') || ' ' ||
                              (SELECT enrollment_number FROM public.student_enrollments WHERE id = '$enrolment') || ' ' ||
                              string_agg(last_number::text, ' ') FROM public.registration_counters")" \
    "$((highest + 1)) $((highest + 2)) $((highest + 2))"
  same_as_fresh "$db" "a database as of $added"
  q -d postgres -c "DROP DATABASE $db"
done
fi

migrate_with "$source_dir/backend/migrate" runner_fresh
check "a second run applies nothing" "$(applying)" ""
q -d runner_fresh -c "UPDATE gateway_meta.applied_procedures SET checksum = 'earlier' WHERE name = 'procedures/payments.sql'"
migrate_with "$source_dir/backend/migrate" runner_fresh
check "a procedure file whose checksum changed runs again, alone" "$(applying)" "procedures/payments.sql "
q -d runner_fresh -c "UPDATE gateway_meta.applied_migrations SET checksum = 'earlier' WHERE name = '0130_payments.sql'"
migrate_with "$source_dir/backend/migrate" runner_fresh
check "an applied migration edited otherwise is reported and not run again" \
  "$(applying)$(grep -c 'warning: 0130_payments.sql changed after it was applied' "$work/said")" 1

for db in $databases; do q -d postgres -c "DROP DATABASE $db"; done
[[ $failures == 0 ]]
