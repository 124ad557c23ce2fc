#!/usr/bin/env bash
# Builds the checking tree with clang in a folder of its own (no application window, no
# benchmarks): every library the unit tests and the fuzz targets link is compiled once, under
# AddressSanitizer and UndefinedBehaviorSanitizer with libFuzzer's coverage hooks. The native and
# gateway unit tests run under the sanitizers; the libFuzzer targets run in fuzz/run.sh.
#   tests/checks/build.sh <build folder> [target...]
# (default targets: both unit-test binaries and every fuzz target)
# Optimised as the sanitizers advise (-O1), with line tables only (-g1): all a report's stack needs.
# A unity build: each library's sources compile in batches of SARVELIN_CHECKS_BATCH (default 16) as
# one translation unit, so the heavy headers (GTK and WebKit, cpp-httplib, JSON) and the inline
# code they bring are parsed, instrumented and optimised once per batch instead of once per file.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:?usage: tests/checks/build.sh <build folder> [target...]}
shift
targets=("$@")
((${#targets[@]})) || targets=(sarvelin_native_tests sarvelin_gateway_tests fuzz_targets)
cmake -S "$source_dir" -B "$build_dir" -DSARVELIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE="${SARVELIN_CHECKS_BATCH:-16}" >/dev/null
cmake --build "$build_dir" --target "${targets[@]}" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
