#!/usr/bin/env bash
# The real window under Xvfb: the page's calls through the bridge, deep links
# from a second start and at cold start, web storage across a restart, and a
# start with an unusable data folder.
set -euo pipefail
build=${SARVELIN_BUILD_DIR:?}
# shellcheck source=lib/display.sh
source "$(dirname "$0")/lib/display.sh"
own_display "$@"

scratch=$(mktemp -d)
trap 'end_jobs_and_remove "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export SARVELIN_WEB_CONSOLE=1
app=$build/tests/sarvelin-window-test
fail() { echo "FAIL: $*"; for f in "$scratch"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }

# Waits until the log holds a RESULT line for key (up to 90 s, for a busy machine); prints its value.
result() {
  local log=$1 key=$2 deadline=$((SECONDS + 90))
  while ((SECONDS < deadline)); do
    local line
    line=$(grep -o "RESULT \[\"$key\",.*\]" "$log" 2>/dev/null | tail -1 || true)
    if [[ -n "$line" ]]; then echo "${line#RESULT \[\"$key\",}" | sed 's/\]$//'; return 0; fi
    sleep 0.2
  done
  return 1
}

# Waits up to 60 s until a file exists and is not empty.
file_arrives() {
  local deadline=$((SECONDS + 60))
  until [[ -s $1 ]]; do ((SECONDS < deadline)) || return 1; sleep 0.2; done
}

expect() {
  local log=$1 key=$2 want=$3 got
  got=$(result "$log" "$key") || fail "no result for $key"
  [[ "$got" == "$want" ]] || fail "$key: got $got, want $want"
}

# First start: the bridge from the page.
"$app" > "$scratch/first.log" 2>&1 &
first=$!
expect "$scratch/first.log" ready 'true'
expect "$scratch/first.log" granted_bad_args '{"err":"invalid args `filePath` for command `open_document`: command open_document missing required key filePath"}'
expect "$scratch/first.log" not_granted '{"err":"Command health_check not allowed by ACL"}'
expect "$scratch/first.log" unknown '{"err":"Command no_such_command not allowed by ACL"}'
expect "$scratch/first.log" version '{"ok":"2.4.3"}'
grep -q '"shell_open_file",{"err"' "$scratch/first.log" || fail "the shell opened a file URL"
grep -q '"sql_outside",{"err"' "$scratch/first.log" || fail "a database outside the data folder was opened"
expect "$scratch/first.log" sql_select "{\"ok\":[{\"v\":\"x'); DROP TABLE t; --\"}]}"
expect "$scratch/first.log" stored 'null'
[[ "$(stat -c %a "$XDG_DATA_HOME/ro.sarvelin.desktop")" == 700 ]] || fail "data folder is not private"

# A download from the page lands in the download folder.
file_arrives "$HOME/Downloads/raport.csv" || fail "the page's download did not arrive"
grep -q '^Ion;100$' "$HOME/Downloads/raport.csv" || fail "the page's download was not saved"

# A second start hands its link to the running window and ends.
timeout 60 "$app" "sarvelin://students/42" > "$scratch/second.log" 2>&1 || fail "second start did not end cleanly"
expect "$scratch/first.log" deeplink '["sarvelin://students/42"]'
kill "$first"; wait "$first" 2>/dev/null || true

# Cold start with a link: held until the page listens. Web storage survived.
"$app" "sarvelin:dashboard" > "$scratch/cold.log" 2>&1 &
cold=$!
expect "$scratch/cold.log" deeplink '["sarvelin:dashboard"]'
expect "$scratch/cold.log" stored '"kept"'
file_arrives "$HOME/Downloads/raport (1).csv" || fail "a second download replaced the first"
kill "$cold"; wait "$cold" 2>/dev/null || true

# An unusable data folder: exit code 101 and the setup failure text.
touch "$scratch/not-a-folder"
set +e
XDG_DATA_HOME=$scratch/not-a-folder timeout 30 "$build/sarvelin" > "$scratch/unusable.log" 2>&1
code=$?
set -e
[[ $code == 101 ]] || fail "exit code $code, want 101"
grep -q "Failed to setup app: error encountered during setup hook: " "$scratch/unusable.log" || fail "setup failure text missing"
echo "window shell: all checks passed"
