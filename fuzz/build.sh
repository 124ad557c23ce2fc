#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own folder:
#   fuzz/build.sh [build folder]   (default: build/checks/fuzz)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build/checks/fuzz}
# Optimised as the sanitizers advise (-O1), with line tables only (-g1): all a finding's stack needs.
cmake -S "$source_dir" -B "$build_dir" -DSARVELIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" --target fuzz_targets -j"$(nproc)"
