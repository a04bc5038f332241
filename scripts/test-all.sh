#!/usr/bin/env bash
# Builds and runs the whole test suite: native unit and end-to-end tests,
# then again once for each face reader kernel this processor runs, the
# Windows build and its tests under Wine, the install and both
# packages, a bounded fuzzing run, a benchmark smoke run, the suite again
# under the address and undefined behaviour sanitizers, and the
# concurrency tests under the thread sanitizer. Installs what a fresh
# Debian or Ubuntu machine lacks, every package of its steps at once.
# Needs no git: a tarball of the sources is tested like a clone.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

need_packages "${TEST_PACKAGES[@]}"

echo "== formatting (clang-format, .clang-format)"
find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | sort |
    xargs clang-format --dry-run --Werror


echo "== native build and tests"
cmake --preset default "${CMAKE_CHECKED[@]}"
cmake --build --preset default -j "$JOBS"
run_ctest default -j "$JOBS"

# The run above reads every face with the widest kernel the processor
# runs; each kernel it runs (facetab_kernels lists them, narrowest first)
# runs the whole native suite again, forced by FACETAB_KERNEL.
kernels=$(build/default/tests/facetab_kernels | tr '\n' ' ')
for kernel in $kernels; do
    echo "== native tests, FACETAB_KERNEL=$kernel (this processor runs: ${kernels% })"
    FACETAB_KERNEL=$kernel run_ctest default -j "$JOBS"
done

echo "== Windows build (MinGW-w64 cross) and tests under Wine"
# Every run starts from a fresh Wine prefix, created by the first test;
# the preset keeps it in build/windows/wineprefix.
prefix=build/windows/wineprefix
rm -rf "$prefix" "$prefix.lock"
stop_wineserver() {
    WINEPREFIX="$PWD/$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true
}
trap stop_wineserver EXIT
cmake --preset windows "${CMAKE_CHECKED[@]}"
cmake --build --preset windows -j "$JOBS"
run_ctest windows -j "$JOBS"

# The report of the tests' mod, written by both builds: the same bytes,
# pictures and all, but for the separator each platform joins a game
# directory's paths with.
echo "== the report page of the Windows build"
report_dir=$(mktemp -d)
build/default/tests/report_page_check write "$report_dir"
(cd "$report_dir" &&
    "$OLDPWD/build/default/facetab" 'mod/maps/*.map' --textures mod \
        --report native.html >/dev/null 2>&1 &&
    FACETAB_WINEPREFIX="$OLDPWD/$prefix" sh "$OLDPWD/cmake/wine-emulator.sh" \
        "$OLDPWD/build/windows/facetab.exe" 'mod/maps/*.map' --textures mod \
        --report windows.html >/dev/null 2>&1)
tr '\\' / <"$report_dir/windows.html" | cmp - "$report_dir/native.html"
echo "the Windows build's report is the native one's, paths aside"
rm -rf "$report_dir"

echo "== packages: install, .deb and Windows .zip"
bash scripts/check-packages.sh

echo "== fuzzing"
bash scripts/fuzz.sh

# The benchmark itself is long; CI only checks that it builds and runs,
# on a small generated map.
echo "== benchmark smoke run"
cmake --preset bench "${CMAKE_CHECKED[@]}"
cmake --build --preset bench -j "$JOBS"
build/bench/bench/facetab_bench --map_mb=1 --mod_maps=3 --small_maps=10 --benchmark_min_time=0.01

echo "== tests under address and undefined behaviour sanitizers"
bash scripts/sanitize.sh

echo "== concurrency tests under the thread sanitizer"
bash scripts/tsan.sh
