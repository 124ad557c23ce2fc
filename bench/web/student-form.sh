#!/usr/bin/env bash
# The new-student form on the large fixture school: CNP typing per keystroke, and the save with
# every write against the sum of its backend calls (not a test: prints figures, asserts nothing).
# Needs the local backend running (scripts/backend up > build/backend.env); loads the fixture
# when it is missing, adds its default payment preset, and removes the students it saved.
#   bench/web/student-form.sh        BENCH_RUNS=N sets the runs (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=bench/web/common.sh
source "$root/bench/web/common.sh"
load_backend_env
eval "$("$root/scripts/backend" fixture large | sed 's/^/export /')"
bench_cleanup() { "$root/scripts/backend" psql -1 -q -v ON_ERROR_STOP=1 -f "$root/bench/web/student-form.sql" >/dev/null; }
bench_cleanup
serve_web
node --experimental-websocket "$root/bench/web/student-form.mjs" "$web_url"
