#!/usr/bin/env bash
# Builds and runs the whole test suite. Installs what a fresh Debian or
# Ubuntu machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

need_packages cmake g++ make googletest libgtest-dev libbenchmark-dev

jobs=$(nproc 2>/dev/null || echo 2)

echo "== native build and tests"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# The benchmark itself is long; CI only checks that it builds and runs,
# on a small generated map.
echo "== benchmark smoke run"
cmake --preset bench
cmake --build --preset bench -j "$jobs"
build/bench/bench/facetab_bench --map_mb=1 --benchmark_min_time=0.01
