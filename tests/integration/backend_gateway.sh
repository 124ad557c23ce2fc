#!/usr/bin/env bash
# Integration tests of the local backend's gateway: the real supabase-js client
# over HTTPS against the running gateway (scripts/backend up writes build/backend.env).
set -euo pipefail
source_dir=${SARVELIN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
env_file=$source_dir/build/backend.env
if [[ ! -s $env_file ]]; then
  echo "SKIP: no local backend ($env_file is missing; run scripts/backend up > build/backend.env)"
  exit 0
fi
set -a
# shellcheck disable=SC1090
source "$env_file"
set +a
tests=$source_dir/backend/tests
if [[ ! -d $tests/node_modules ]]; then
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$tests"
export NODE_EXTRA_CA_CERTS=$BACKEND_CA
exec node --test --test-concurrency=1 "${@:-.}"
