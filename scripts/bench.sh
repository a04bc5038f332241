#!/usr/bin/env bash
# Builds the bench preset and runs the conversion benchmark. Extra
# arguments go to facetab_bench (e.g. --map_mb=512, --benchmark_repetitions=5).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

need_packages cmake g++ make libbenchmark-dev

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
echo "== facetab_bench on $(nproc 2>/dev/null || echo '?') cores"
exec build/bench/bench/facetab_bench "$@"
