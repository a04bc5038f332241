#!/usr/bin/env bash
# Builds the bench preset and runs the conversion benchmark. Extra
# arguments go to facetab_bench (e.g. --map_mb=512, --benchmark_repetitions=5).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

need_packages cmake g++ make libbenchmark-dev

cmake --preset bench "${CMAKE_CHECKED[@]}" >/dev/null
cmake --build --preset bench -j "$JOBS"
echo "== facetab_bench on $(nproc 2>/dev/null || echo '?') cores"
exec build/bench/bench/facetab_bench "$@"
