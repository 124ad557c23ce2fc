#!/usr/bin/env bash
# Builds the native and gateway unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own (no application window,
# no benchmarks):  tests/checks/sanitized_build.sh <source folder> <build folder>
set -euo pipefail
source_dir=$1
build_dir=$2
cmake -S "$source_dir" -B "$build_dir" -DSARVELIN_SANITIZE=ON -DSARVELIN_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target sarvelin_native_tests sarvelin_gateway_tests -j"$(nproc)"
