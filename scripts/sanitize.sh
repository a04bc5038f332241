#!/usr/bin/env bash
# Builds the tool and runs the whole test suite under the address and
# undefined behaviour sanitizers (asan preset); any report fails the run.
#
#   JOBS  build and test parallelism (default: processors, at most 6)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

cmake --preset asan "${CMAKE_CHECKED[@]}"
cmake --build --preset asan -j "$JOBS"
run_ctest asan -j "$JOBS"
