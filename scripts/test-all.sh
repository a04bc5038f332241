#!/usr/bin/env bash
# Builds and runs the whole test suite, then the sanitizer suite and a
# bounded fuzzing run. Installs what a fresh Debian or Ubuntu machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

need_packages cmake g++ make googletest libgtest-dev clang libclang-rt-14-dev

jobs=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n > 6 ? 6 : n)))}
export JOBS=$jobs

echo "== native build and tests"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

echo "== tests under address and undefined behaviour sanitizers"
bash scripts/sanitize.sh

echo "== fuzzing"
bash scripts/fuzz.sh
