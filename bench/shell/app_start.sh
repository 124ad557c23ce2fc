#!/usr/bin/env bash
# Start of the real application (the embedded interface) under Xvfb, measured on
# the screen: milliseconds from launch until the window is mapped, the start page's
# spinner is shown, and the sign-in form (or, with a stored session, the dashboard)
# is painted. Three cases:
#   first    an empty data folder every time                  -> sign-in form
#   later    the same data folder, after one start            -> sign-in form
#   session  a data folder holding a signed-in session         -> dashboard
# Needs the local backend (build/backend.env) for the session case and a build
# made against it (scripts/build). Prints min/median/max per case over RUNS starts.
#   bench/shell/app_start.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-7}
if [[ -z "${DISPLAY:-}" ]]; then exec xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$@"; fi
watch=$build/bench/shell/paint_watch
app=$build/sarvelin
[[ -x $watch && -x $app ]] || { echo "build sarvelin and paint_watch first" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
if [[ -f $root/build/backend.env ]]; then
  export SARVELIN_EXTRA_CA_FILE=$(sed -n 's/^BACKEND_CA=//p' "$root/build/backend.env")
fi

# One start in the data folder $1 until state $2; prints "mapped=.. spinner=.. form=..".
start_once() {
  HOME=$1 XDG_DATA_HOME=$1/data "$watch" --until "$2" --timeout 30 -- "$app"
}

# Median and spread of one measure over the lines of a case.
summary() {
  local label=$1 key=$2 file=$3
  local values
  values=$(grep -o "$key=[0-9]*" "$file" | cut -d= -f2 | sort -n)
  [[ -n $values ]] || { printf '  %-28s no value\n' "$label"; return; }
  local count min max median
  count=$(wc -l <<< "$values")
  min=$(head -1 <<< "$values"); max=$(tail -1 <<< "$values")
  median=$(sed -n "$(( (count + 1) / 2 ))p" <<< "$values")
  printf '  %-28s min %5d  median %5d  max %5d ms\n' "$label" "$min" "$median" "$max"
}

report() {
  local name=$1 target=$2 file=$3
  echo "$name ($(wc -l < "$file") starts):"
  summary "window mapped" mapped "$file"
  summary "spinner shown" spinner "$file"
  summary "$target painted" "$target" "$file"
  grep -c timeout "$file" >/dev/null && echo "  timeouts: $(grep -c timeout "$file")" || true
}

# First starts: a new, empty data folder each time.
: > "$scratch/first.txt"
for i in $(seq "$runs"); do
  mkdir -p "$scratch/first-$i"
  start_once "$scratch/first-$i" form >> "$scratch/first.txt" || true
done

# Later starts: one data folder, set up by a first start.
mkdir -p "$scratch/later"
start_once "$scratch/later" form > /dev/null || true
: > "$scratch/again.txt"
for _ in $(seq "$runs"); do start_once "$scratch/later" form >> "$scratch/again.txt" || true; done

report "first start" form "$scratch/first.txt"
report "later start" form "$scratch/again.txt"

# Stored session: sign the demo administrator in once (typing, as a person would).
if [[ -f $root/build/backend.env ]] && demo=$("$root/scripts/backend" demo 2>/dev/null | grep -E '^DEMO_(LOGIN|PASSWORD)='); then
  eval "$demo"
  home=$scratch/session
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home/data "$app" > "$scratch/app.log" 2>&1 &
  pid=$!
  "$watch" --until form --timeout 30 > /dev/null
  win=$(xdotool search --onlyvisible --name '^Sarvelin$' | head -1)
  xdotool mousemove --window "$win" 640 380 click 1
  xdotool type --delay 10 "$DEMO_LOGIN"
  xdotool key Tab
  xdotool type --delay 10 "$DEMO_PASSWORD"
  xdotool key Return
  "$watch" --until dashboard --timeout 30 > /dev/null || { echo "the sign-in did not reach the dashboard" >&2; exit 1; }
  sleep 1
  kill "$pid"; wait "$pid" 2>/dev/null || true
  : > "$scratch/session.txt"
  for _ in $(seq "$runs"); do start_once "$home" dashboard >> "$scratch/session.txt" || true; done
  report "stored session" dashboard "$scratch/session.txt"
else
  echo "stored session: skipped (no local backend)"
fi
