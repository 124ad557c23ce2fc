#!/usr/bin/env bash
# The real application in its window under Xvfb signs the demo administrator
# in against the local backend (typing into the page like a person), and the
# session survives a restart of the application.
set -euo pipefail
src=${SARVELIN_SOURCE_DIR:?}
build=${SARVELIN_BUILD_DIR:?}
# shellcheck source=lib/app_window.sh
source "$src/tests/integration/lib/app_window.sh"
demo_backend_under_xvfb "$@"
log=$src/backend/data/gateway.log

scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export SARVELIN_EXTRA_CA_FILE=$BACKEND_CA
fail() { echo "FAIL: $*"; [[ -f $scratch/shot.png ]] && echo "screenshot: $scratch/shot.png"; cat "$scratch"/app*.log; exit 1; }

# Waits until the gateway has logged a line matching pattern since line $2.
wait_for_request() {
  local pattern=$1 since=$2
  for _ in $(seq 1 150); do
    tail -n +"$((since + 1))" "$log" | grep -qE "$pattern" && return 0
    sleep 0.2
  done
  return 1
}

start=$(wc -l < "$log")
"$build/sarvelin" > "$scratch/app1.log" 2>&1 &
app=$!
win=$(window_id) || fail "the window did not open"
sign_in_form_shown || fail "the sign-in form was not shown"
type_sign_in "$DEMO_LOGIN" "$DEMO_PASSWORD"
wait_for_request 'POST /auth/v1/token 200' "$start" || fail "no successful sign-in reached the backend"
wait_for_request 'GET /rest/v1/users 200' "$start" || fail "the dashboard did not read the signed-in user"
sleep 2
kill "$app"; wait "$app" 2>/dev/null || true

# A restart goes straight to the dashboard with the stored session.
again=$(wc -l < "$log")
"$build/sarvelin" > "$scratch/app2.log" 2>&1 &
app=$!
wait_for_request 'GET /rest/v1/users 200' "$again" || fail "the session did not survive a restart"
echo "native sign-in: all checks passed"
