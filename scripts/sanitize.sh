#!/usr/bin/env bash
# Builds the tool and runs the whole test suite under the address and
# undefined behaviour sanitizers (asan preset); any report fails the run.
#
#   JOBS  build and test parallelism (default: processors, at most 6)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n > 6 ? 6 : n)))}

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
