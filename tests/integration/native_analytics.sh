#!/usr/bin/env bash
# The real application in its window under Xvfb, for a school that has turned usage
# statistics on: the page runs in a secure context (hashing works), the window's
# content-security policy lets events reach the local backend's collector, and they
# arrive with the school's hash and the platform of this build.
set -euo pipefail
src=${SARVELIN_SOURCE_DIR:?}
build=${SARVELIN_BUILD_DIR:?}
# shellcheck source=lib/app_window.sh
source "$src/tests/integration/lib/app_window.sh"
demo_backend_under_xvfb "$@"

scratch=$(mktemp -d)
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export SARVELIN_EXTRA_CA_FILE=$BACKEND_CA
# The page's console goes to the application's log, which a failure prints.
export SARVELIN_WEB_CONSOLE=1
fail() {
  echo "FAIL: $*"
  echo "== page text"; [[ -n $win ]] && page_text
  echo "== events of the school since the start"; [[ -n ${last_id:-} ]] && events_since
  for app_log in "$scratch"/app*.log; do echo "== application ($(basename "$app_log"))"; cat "$app_log"; done
  exit 1
}
win=""
sql() { "$src/scripts/backend" psql -X -q -t -A -v ON_ERROR_STOP=1 -c "$1"; }

school=$(sql "SELECT school_id FROM public.users WHERE lower(email) = lower('$DEMO_LOGIN') AND deleted_at IS NULL LIMIT 1")
[[ -n $school ]] || fail "the demo school was not found"
school_hash=$(printf '%s' "$school" | sha256sum | cut -d' ' -f1)
consent_before=$(sql "SELECT analytics_enabled FROM public.school_analytics_consent WHERE school_id = '$school'")
trap 'sql "UPDATE public.school_analytics_consent SET analytics_enabled = '"'${consent_before:-f}'"'::boolean WHERE school_id = '"'$school'"'" >/dev/null || true; end_jobs_and_remove "$scratch"' EXIT
sql "INSERT INTO public.school_analytics_consent (school_id, analytics_enabled, last_consent_date) VALUES ('$school', true, now())
     ON CONFLICT (school_id) DO UPDATE SET analytics_enabled = true" >/dev/null
last_id=$(sql "SELECT coalesce(max(id), 0) FROM analytics.events")

events_since() {
  sql "SELECT concat_ws(' ', event_name, coalesce(props->>'platform', '-'), props->>'school_id_hash', props->>'user_id_hash')
         FROM analytics.events WHERE id > $last_id AND props->>'school_id_hash' = '$school_hash' ORDER BY id"
}

"$build/sarvelin" > "$scratch/app1.log" 2>&1 &
win=$(window_id) || fail "the window did not open"
sign_in_form_shown || fail "the sign-in form was not shown"
type_sign_in "$DEMO_LOGIN" "$DEMO_PASSWORD" || fail "the sign-in did not take"

deadline=$((SECONDS + 90))
while ((SECONDS < deadline)); do
  events_since | grep -q '^app_launched ' && break
  sleep 0.3
done
events=$(events_since)
echo "$events" | grep -qE "^app_launched linux $school_hash [0-9a-f]{64}$" ||
  fail "no app_launched from the window with platform linux and the school's hash; got: $events"
echo "$events" | grep -qE "^screen_viewed - $school_hash [0-9a-f]{64}$" || fail "no screen from the window; got: $events"
echo "native analytics: all checks passed"
