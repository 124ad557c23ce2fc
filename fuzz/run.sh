#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on its corpus, as CI does:
#   fuzz/run.sh <build folder> <target> [seconds]
# The corpus in the repository is only read; what the run adds stays in a
# scratch folder. A finding fails the run and prints its reproducer.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
target=$2
seconds=${3:-10}
binary=$build_dir/fuzz/fuzz_$target
corpus=$source_dir/fuzz/corpus/$target
[[ -x $binary ]] || { echo "no fuzz target $binary (build it with fuzz/build.sh)" >&2; exit 1; }
[[ -d $corpus ]] || { echo "no seed corpus $corpus" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/findings"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
      -artifact_prefix="$work/findings/")
[[ -f $source_dir/fuzz/$target.dict ]] && args+=(-dict="$source_dir/fuzz/$target.dict")

status=0
"$binary" "${args[@]}" "$work/corpus" "$corpus" >"$work/log" 2>&1 || status=$?
# The figures for the record: the last status line and the final stats.
grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$work/log" | tail -n 1 || true
grep -E '^stat::' "$work/log" || true
if ((status != 0)) || compgen -G "$work/findings/*" >/dev/null; then
  echo "fuzz target $target found a fault:"
  grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$work/log" | tail -n 80
  for finding in "$work/findings"/*; do
    [[ -f $finding ]] || continue
    echo "--- reproducer $(basename "$finding") (base64; save it and run: $binary <file>)"
    base64 -w 76 "$finding"
  done
  exit 1
fi
