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

# The database owner's shell, for the one fixture step no user may take (naming a super administrator).
if [[ -z ${BACKEND_SQL:-} ]]; then
  db_port=$(sed -n 's/^db_port=//p' "$SARVELIN_SOURCE_DIR/backend/data/ports" 2>/dev/null || true)
  if [[ -n $db_port ]]; then
    if [[ $(id -u) -eq 0 ]]; then
      export BACKEND_SQL="runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p $db_port -d sarvelin"
    else
      export BACKEND_SQL="psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p $db_port -d sarvelin"
    fi
  fi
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

node --test --test-concurrency=1 e2e/
