#!/usr/bin/env bash
# Opening the student file of a student with 5 enrolments and 3 invoices, against the raw reads
# (not a test: prints figures, asserts nothing). Needs the local backend running
# (scripts/backend up > build/backend.env); loads the demo and the benchmark student.
#   bench/web/student-file.sh        BENCH_RUNS=N sets the runs (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=bench/web/common.sh
source "$root/bench/web/common.sh"
load_backend_env
eval "$("$root/scripts/backend" demo | grep '^DEMO_' | sed 's/^/export /')"
"$root/scripts/backend" psql -q -v ON_ERROR_STOP=1 -f "$root/bench/web/student-file.sql" >/dev/null
serve_web
node --experimental-websocket "$root/bench/web/student-file.mjs" "$web_url"
