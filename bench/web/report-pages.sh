#!/usr/bin/env bash
# The four report pages in Chromium on the large fixture school, against the report
# procedures that answer the same figures (not a test: prints figures, asserts nothing). Needs the local backend
# running (scripts/backend up > build/backend.env); loads the fixture when it is missing and
# rebuilds web/build when it does not carry this backend's address.
#   bench/web/report-pages.sh        BENCH_RUNS=N sets the runs (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=bench/web/common.sh
source "$root/bench/web/common.sh"
load_backend_env
eval "$("$root/scripts/backend" fixture large | sed 's/^/export /')"
serve_web
node "$root/bench/web/report-pages.mjs" "$web_url"
