#!/usr/bin/env bash
# The web interface's type check and unit tests (Vitest, on Romanian local time). With the
# local backend running, the session helpers are also tested against it.
set -euo pipefail
cd "$SARVELIN_SOURCE_DIR/web"
env_file="$SARVELIN_SOURCE_DIR/build/backend.env"
if [[ -f $env_file ]]; then
  set -a
  # shellcheck disable=SC1090
  source "$env_file"
  set +a
  export PUBLIC_BACKEND_URL=$BACKEND_URL PUBLIC_BACKEND_ANON_KEY=$BACKEND_ANON_KEY NODE_EXTRA_CA_CERTS=$BACKEND_CA
else
  echo "Without build/backend.env the tests against the local backend are skipped."
fi
npx svelte-kit sync
npx svelte-check --tsconfig ./tsconfig.json --output machine --threshold error | tail -n 3
# supabase-js needs a WebSocket class, which Node 20 has only behind a flag.
NODE_OPTIONS="--experimental-websocket ${NODE_OPTIONS:-}" TZ=Europe/Bucharest npx vitest run
