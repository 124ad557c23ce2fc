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
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export SARVELIN_EXTRA_CA_FILE=$BACKEND_CA
# The page's console goes to the application's log, which a failure prints.
export SARVELIN_WEB_CONSOLE=1
fail() {
  echo "FAIL: $*"
  echo "== page text"; [[ -n $win ]] && page_text
  echo "== last gateway requests"; tail -n +"$((${start:-0} + 1))" "$log" | tail -n 40
  for app_log in "$scratch"/app*.log; do echo "== application ($(basename "$app_log"))"; cat "$app_log"; done
  exit 1
}
win=""

# Waits until the gateway has logged a line matching pattern since line $2.
wait_for_request() {
  local pattern=$1 since=$2
  local deadline=$((SECONDS + 90))
  while ((SECONDS < deadline)); do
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
type_sign_in "$DEMO_LOGIN" "$DEMO_PASSWORD" || fail "the sign-in did not take"
wait_for_request 'POST /auth/v1/token 200' "$start" || fail "no successful sign-in reached the backend"
wait_for_request 'GET /rest/v1/users 200' "$start" || fail "the dashboard did not read the signed-in user"
# The window keeps the session in its web storage; the restart needs it written to disk.
deadline=$((SECONDS + 60))
# (its key "sarvelin-auth", in the engine's storage files as UTF-8 or UTF-16)
until grep -rqaP 's\x00?a\x00?r\x00?v\x00?e\x00?l\x00?i\x00?n\x00?-\x00?a\x00?u\x00?t\x00?h' "$XDG_DATA_HOME" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the session was not written to the window's storage"
  sleep 0.2
done
kill "$app"; wait "$app" 2>/dev/null || true

# A restart goes straight to the dashboard with the stored session.
again=$(wc -l < "$log")
"$build/sarvelin" > "$scratch/app2.log" 2>&1 &
app=$!
wait_for_request 'GET /rest/v1/users 200' "$again" || fail "the session did not survive a restart"
win=$(window_id) || fail "the window did not open again"
wait_for_text '^Cursanți$' || fail "the restarted window did not show the signed-in pages"
echo "native sign-in: all checks passed"
