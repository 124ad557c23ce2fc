#!/usr/bin/env bash
# Benchmarks of the web interface (not a test: prints figures, asserts nothing).
#   bench/web/run.sh        uses web/build, building it first when it is missing
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
[[ -f build/index.html ]] || npm run build --silent >/dev/null
# shellcheck source=bench/web/common.sh
source "$root/bench/web/common.sh"
serve_build
node "$root/bench/web/bench.mjs" "$root/web/build" "$web_url"
