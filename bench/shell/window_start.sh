#!/usr/bin/env bash
# Window start to first page painted: whole-process time from launching the
# shell (around its test page) until the page's script has run its first
# bridge calls, under Xvfb. Prints min/median/max over RUNS starts.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-10}
if [[ -z "${DISPLAY:-}" ]]; then exec xvfb-run -a bash "$0" "$@"; fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache SARVELIN_WEB_CONSOLE=1
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$build/tests/sarvelin-window-test" > "$scratch/log" 2>&1 &
  pid=$!
  until grep -q 'RESULT \["ready"' "$scratch/log"; do sleep 0.005; done
  end=$(date +%s%N)
  kill $pid; wait $pid 2>/dev/null || true
  times+=($(( (end - start) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "window start to page ready (ms): min ${sorted[0]} median ${sorted[$((runs / 2))]} max ${sorted[$((runs - 1))]}"
