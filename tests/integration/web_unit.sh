#!/usr/bin/env bash
# The web interface's unit tests (Vitest), on Romanian local time.
set -euo pipefail
cd "$SARVELIN_SOURCE_DIR/web"
TZ=Europe/Bucharest npx vitest run --reporter=dot
