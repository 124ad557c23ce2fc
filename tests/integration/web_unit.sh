#!/usr/bin/env bash
# The web interface's type check and unit tests (Vitest, on Romanian local time).
set -euo pipefail
cd "$SARVELIN_SOURCE_DIR/web"
npx svelte-kit sync
npx svelte-check --tsconfig ./tsconfig.json --output machine --threshold error | tail -n 3
TZ=Europe/Bucharest npx vitest run --reporter=dot
