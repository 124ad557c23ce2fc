#!/usr/bin/env bash
# The invoice list (its head, then its whole list), the four report pages and a light page in Chromium and in
# WebKitGTK through its WebDriver, on the large fixture school, against the screens' own reads
# sent straight to the gateway, with the load average beside every figure (not a test: prints
# figures, asserts nothing). Needs the local backend running (scripts/backend up >
# build/backend.env) and the webkit2gtk-driver and xvfb packages; loads the fixture when it is
# missing and rebuilds web/build when it does not carry this backend's address.
#   bench/web/two-engines.sh      BENCH_RUNS=N sets the runs (default 5);
#                                 BENCH_ENGINES=chromium or webkit measures one engine;
#                                 BENCH_SCREENS="invoice list,light page" measures those screens
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=bench/web/common.sh
source "$root/bench/web/common.sh"
load_backend_env
eval "$("$root/scripts/backend" fixture large | sed 's/^/export /')"
serve_web
node "$root/bench/web/two-engines.mjs" "$web_url"
