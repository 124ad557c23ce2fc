#!/bin/bash
# Runs the database tests: a throwaway PostgreSQL cluster (unix socket only,
# removed afterwards), an empty database brought up to date by the backend's
# own runner (backend/migrate), then the pgTAP files, the concurrency checks,
# the migrations on a hosted service's layout and the runner's upgrade of an
# existing database.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../../.." && pwd)"
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [[ -z "$pg_bin" ]] || ! command -v pg_prove >/dev/null; then
  echo "PostgreSQL server or pg_prove missing (packages postgresql, postgresql-15-pgtap)" >&2
  exit 1
fi

work="$(mktemp -d)"
as_db_owner() { "$@"; }
if [[ "$(id -u)" == 0 ]]; then
  chown postgres "$work"
  as_db_owner() { runuser -u postgres -- "$@"; }
fi
cleanup() {
  as_db_owner "$pg_bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

as_db_owner "$pg_bin/initdb" -D "$work/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
as_db_owner "$pg_bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-c listen_addresses='' -k $work -p 5432 -c fsync=off" start >/dev/null

export PGHOST="$work" PGPORT=5432 PGUSER=postgres PGDATABASE=sarvelin_test
# The tables of cases the backend and the web interface are both tested against.
export SARVELIN_FIXTURES="$source_dir/tests/fixtures"
psql_run() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }
psql_run -d postgres -c "CREATE DATABASE sarvelin_test"
"$source_dir/backend/migrate" 2>"$work/migrate.log" || { cat "$work/migrate.log" >&2; exit 1; }
psql_run -f "$here/helpers.sql" >/dev/null

status=0
pg_prove --failures "$here"/*.test.sql || status=1
"$here/concurrency.sh" || status=1
"$here/hosted_layout.sh" || status=1
"$here/upgrade.sh" || status=1
exit $status
