#!/usr/bin/env bash
# The new-student form on the large fixture school: CNP typing per keystroke, and the save with
# every write against the sum of its backend calls (not a test: prints figures, asserts nothing).
# Needs the local backend running (scripts/backend up > build/backend.env); loads the fixture
# when it is missing, adds its default payment preset, and removes the students it saved.
#   bench/web/student-form.sh        BENCH_RUNS=N sets the runs (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
env_file=$root/build/backend.env
[[ -f $env_file ]] || { echo "no build/backend.env: start the backend with scripts/backend up > build/backend.env" >&2; exit 1; }
set -a
# shellcheck disable=SC1090
source "$env_file"
set +a
export NODE_EXTRA_CA_CERTS=$BACKEND_CA
eval "$("$root/scripts/backend" fixture large | sed 's/^/export /')"
prepare() { "$root/scripts/backend" psql -1 -q -v ON_ERROR_STOP=1 -f "$root/bench/web/student-form.sql" >/dev/null; }
prepare
cd "$root/web"
if ! grep -rqs -- "$BACKEND_ANON_KEY" build/_app; then
  PUBLIC_BACKEND_URL=$BACKEND_URL PUBLIC_BACKEND_ANON_KEY=$BACKEND_ANON_KEY npm run build --silent >/dev/null
fi
serve_log=$(mktemp)
node scripts/serve.mjs build "${BENCH_WEB_PORT:-0}" >"$serve_log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$serve_log"; prepare' EXIT
for _ in $(seq 1 100); do
  grep -q '^Serving' "$serve_log" && break
  sleep 0.1
done
web_url=$(sed -n 's/^Serving .* at //p' "$serve_log")
[[ -n $web_url ]] || { echo "The web interface could not be served." >&2; exit 1; }
node --experimental-websocket "$root/bench/web/student-form.mjs" "$web_url"
