#!/usr/bin/env bash
# End-to-end tests of the web interface: Debian's Chromium against the local backend.
#   tests/integration/web_e2e.sh [node --test arguments] [e2e/<file>.test.mjs...]
set -euo pipefail
cd "$SARVELIN_SOURCE_DIR/web"

env_file="$SARVELIN_SOURCE_DIR/build/backend.env"
if [[ ! -f $env_file ]]; then
  echo "SKIP: no build/backend.env (start the local backend with: scripts/backend up > build/backend.env)"
  exit 0
fi
set -a
# shellcheck disable=SC1090
source "$env_file"
set +a
export NODE_EXTRA_CA_CERTS=$BACKEND_CA

# The build must carry this backend's address and key; rebuild it when it does not.
if ! grep -rqs -- "$BACKEND_ANON_KEY" build/_app; then
  PUBLIC_BACKEND_URL=$BACKEND_URL PUBLIC_BACKEND_ANON_KEY=$BACKEND_ANON_KEY npm run build --silent >/dev/null
fi

# The database administrator, for the one fixture step no user may take (naming a super administrator).
data_dir=$(dirname "$(dirname "$BACKEND_CA")")
if [[ -z ${BACKEND_SQL:-} && -f $data_dir/ports && -f $data_dir/secrets/db_admin_password ]]; then
  db_port=$(sed -n 's/^db_port=//p' "$data_dir/ports")
  export BACKEND_SQL="PGPASSWORD=\$(cat '$data_dir/secrets/db_admin_password') psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p $db_port -U sarvelin_admin -d sarvelin"
fi

# The build is served on a free loopback port (WEB_E2E_PORT picks one); the local backend
# answers pages and sends reset links back to any loopback port.
serve_log=$(mktemp)
node scripts/serve.mjs build "${WEB_E2E_PORT:-0}" >"$serve_log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  grep -q '^Serving' "$serve_log" && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
web_url=$(sed -n 's/^Serving .* at //p' "$serve_log")
if [[ -z $web_url ]]; then
  echo "The web interface could not be served:" >&2
  cat "$serve_log" >&2
  rm -f "$serve_log"
  kill "$server" 2>/dev/null || true
  exit 1
fi
rm -f "$serve_log"
trap 'kill "$server" 2>/dev/null || true' EXIT
export WEB_BASE_URL="$web_url"

# The arguments go to node --test; without a test file among them the whole suite runs (ctest
# runs it as two parts, each naming its files).
files=0
for arg in "$@"; do [[ $arg == *.test.mjs ]] && files=$((files + 1)); done
((files > 0)) || set -- "$@" e2e/
node --experimental-websocket --test --test-concurrency=1 "$@"
