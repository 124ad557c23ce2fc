#!/usr/bin/env bash
# Builds the native and gateway unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own (no application window,
# no benchmarks):  tests/checks/sanitized_build.sh <source folder> <build folder>
# Only the two test binaries and the libraries they link are built. They are optimised as the
# sanitizers advise (-O1) and carry line tables only (-g1), all a report's stack needs: that
# compiles in about half the time of the release flags.
set -euo pipefail
source_dir=$1
build_dir=$2
cmake -S "$source_dir" -B "$build_dir" -DSARVELIN_SANITIZE=ON -DSARVELIN_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$build_dir" --target sarvelin_native_tests sarvelin_gateway_tests -j"$(nproc)"
