# Sourced by the scripts in this folder: installing missing packages, the
# build parallelism and the settings every build they make shares.

# Build and test parallelism: $JOBS, else the processors, at most 6.
JOBS=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n > 6 ? 6 : n)))}
export JOBS

# The builds the scripts make (CI's among them) treat warnings as errors.
CMAKE_CHECKED=(-DFACETAB_WERROR=ON)

# Every Debian package the test suite uses, for scripts/test-all.sh:
# the native build, nlohmann/json and GoogleTest; Google Benchmark; clang
# with its sanitizer and fuzzer runtime, and clang-format; the MinGW-w64
# cross compiler and Wine for the Windows build; dpkg-dev and file for the
# .deb (dpkg-shlibdeps), lintian to check it; mandoc, man-db and groff-base
# for the man page. The README lists the same packages.
TEST_PACKAGES=(cmake g++ make nlohmann-json3-dev googletest libgtest-dev
    libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    g++-mingw-w64-x86-64-posix wine64
    dpkg-dev file lintian mandoc man-db groff-base)

# Installs the Debian packages named as arguments when any is missing;
# needs root (or sudo) only when it installs. apt's own output goes to a
# log file, shown only when apt fails.
need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "missing packages: ${missing[*]} (install them by hand)" >&2
        return 1
    fi
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    local log
    log=$(mktemp "${TMPDIR:-/tmp}/facetab-apt.XXXXXX")
    echo "installing: ${missing[*]} (apt's log: $log)"
    if $sudo apt-get update -q >"$log" 2>&1 &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
            "${missing[@]}" >>"$log" 2>&1; then
        rm -f "$log"
        return 0
    fi
    echo "!! apt-get failed; its log:" >&2
    cat "$log" >&2
    return 1
}

# Runs ctest with the preset "$1" and any further arguments, then says why
# each skipped test was skipped: ctest itself shows only "***Skipped", and
# the reason GoogleTest printed stays in the test log.
run_ctest() {
    local preset=$1 status=0
    shift
    ctest --preset "$preset" "$@" || status=$?
    local log="build/$preset/Testing/Temporary/LastTest.log"
    if [ -f "$log" ]; then
        awk '
            / Test: / { name = $3 }
            /: Skipped$/ { reason = ""; taking = 1; next }
            taking && /^\[  SKIPPED \]/ { printf "skipped: %s: %s\n", name, reason; taking = 0; next }
            taking { reason = reason (reason == "" ? "" : " ") $0 }
        ' "$log"
    fi
    return "$status"
}
