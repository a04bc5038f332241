#!/usr/bin/env bash
# Builds and runs the whole test suite. Installs what a fresh Debian or
# Ubuntu machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

need_packages cmake g++ make googletest libgtest-dev

jobs=$(nproc 2>/dev/null || echo 2)

echo "== native build and tests"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
