#!/usr/bin/env bash
# A longer local fuzzing campaign on one target:
#   fuzz/campaign.sh <target> [seconds, default 3600] [parallel jobs, default 1]
# Builds the targets, fuzzes from the repository corpus, then merges what is
# new into fuzz/corpus/<target> keeping only inputs that add coverage. A
# finding is minimised into fuzz/findings/<target>/: fix the fault, then move
# the reproducer into the corpus and commit it with the fix and its test.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz/campaign.sh <target> [seconds] [jobs]}
seconds=${2:-3600}
jobs=${3:-1}
build_dir=$source_dir/build/checks
"$source_dir/fuzz/build.sh" "$build_dir"
binary=$build_dir/fuzz/fuzz_$target
corpus=$source_dir/fuzz/corpus/$target
findings=$source_dir/fuzz/findings/$target
mkdir -p "$corpus" "$findings"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/new"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
      -artifact_prefix="$work/")
[[ -f $source_dir/fuzz/$target.dict ]] && args+=(-dict="$source_dir/fuzz/$target.dict")
((jobs > 1)) && args+=(-fork="$jobs" -ignore_crashes=1)
"$binary" "${args[@]}" "$work/new" "$corpus" || true

before=$(find "$corpus" -type f | wc -l)
"$binary" -merge=1 "$corpus" "$work/new" >/dev/null 2>&1
echo "corpus $target: $before -> $(find "$corpus" -type f | wc -l) inputs"

found=0
for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [[ -f $crash ]] || continue
  found=1
  name=$(basename "$crash")
  "$binary" -minimize_crash=1 -runs=20000 -exact_artifact_path="$findings/$name" "$crash" >/dev/null 2>&1 ||
    cp "$crash" "$findings/$name"
  echo "finding: fuzz/findings/$target/$name"
  "$binary" "$findings/$name" 2>&1 | grep -E 'ERROR|INVARIANT|runtime error|threw' | head -n 3 || true
done
exit $found
