#!/usr/bin/env bash
# End-to-end tests of the web interface: Debian's Chromium against the local backend.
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

port=${WEB_E2E_PORT:-4173}
export WEB_BASE_URL="http://127.0.0.1:$port"
node e2e/serve.mjs build "$port" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  curl -fsS -o /dev/null "$WEB_BASE_URL/login" 2>/dev/null && break
  sleep 0.1
done
if ! kill -0 "$server" 2>/dev/null; then
  echo "The web interface could not be served on port $port (in use?); the backend accepts reset links only for its known addresses." >&2
  exit 1
fi

node --experimental-websocket --test --test-concurrency=1 "$@" e2e/
