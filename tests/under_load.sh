#!/usr/bin/env bash
# Runs integration tests again and again while the machine is busy, to show they hold up under
# load: a CPU burner of twice the cores runs for as long as the runs take, started and stopped
# here. Every run's output is kept; a failing run's is printed.
#   tests/under_load.sh [-n RUNS] [-b BUILD] TEST...   (TEST: a name under tests/integration,
#                                                     e.g. native_update_window; RUNS: 10)
# The build folder (BUILD, default build) and the local backend must be ready, as for ctest.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
runs=10
build=$src/build
while getopts "n:b:" option; do
  case $option in
    n) runs=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) ;;
    *) sed -n '5,7p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
(($# > 0)) || { sed -n '5,7p' "$0" >&2; exit 2; }
for name in "$@"; do
  [[ -f $src/tests/integration/$name.sh ]] || { echo "no test tests/integration/$name.sh" >&2; exit 2; }
done

# The burner: 2 x cores busy loops, all ended here. Each also ends by itself soon after this
# script has gone (even when it was killed outright), and never sooner: a series of long runs
# may take more than an hour, and all of it is under load.
burners=()
current=""
stop() {
  [[ -n $current ]] && kill "$current" 2>/dev/null
  ((${#burners[@]})) && kill "${burners[@]}" 2>/dev/null
  wait 2>/dev/null || true
}
trap stop EXIT
for _ in $(seq 1 $((2 * $(nproc)))); do
  sh -c 'while kill -0 "$1" 2>/dev/null; do i=0; while [ $i -lt 100000 ]; do i=$((i + 1)); done; done' \
    burner "$$" &
  burners+=($!)
done

logs=$(mktemp -d)
failed=0
for name in "$@"; do
  for run in $(seq 1 "$runs"); do
    started=$SECONDS
    SARVELIN_SOURCE_DIR=$src SARVELIN_BUILD_DIR=$build bash "$src/tests/integration/$name.sh" \
      > "$logs/$name.$run.log" 2>&1 &
    current=$!
    status=0
    wait "$current" || status=$?
    current=""
    if ((status == 0)); then
      echo "$name run $run/$runs: passed ($((SECONDS - started)) s)"
    else
      echo "$name run $run/$runs: FAILED ($((SECONDS - started)) s)"
      sed 's/^/    /' "$logs/$name.$run.log"
      failed=$((failed + 1))
    fi
  done
done
echo "logs: $logs"
((failed == 0)) || { echo "$failed failed run(s)"; exit 1; }
echo "all runs passed"
