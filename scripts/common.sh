# Sourced by the scripts in this folder: installing missing packages, the
# build parallelism and the settings every build they make shares.

# Build and test parallelism: $JOBS, else the processors, at most 6.
JOBS=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n > 6 ? 6 : n)))}
export JOBS

# The builds the scripts make (CI's among them) treat warnings as errors.
CMAKE_CHECKED=(-DFACETAB_WERROR=ON)

# Every Debian package the test suite uses, for scripts/test-all.sh:
# the native build, nlohmann/json, stb_image and GoogleTest; Google
# Benchmark; clang with its sanitizer and fuzzer runtime, and clang-format;
# the MinGW-w64 cross compiler and Wine for the Windows build; dpkg-dev and
# file for the .deb (dpkg-shlibdeps), lintian to check it; mandoc, man-db
# and groff-base for the man page; Chromium, which loads pages headless
# (scripts/browser-check.sh). The README lists the same packages.
TEST_PACKAGES=(cmake g++ make nlohmann-json3-dev libstb-dev googletest libgtest-dev
    libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    g++-mingw-w64-x86-64-posix wine64
    dpkg-dev file lintian mandoc man-db groff-base chromium)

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
# each skipped test was skipped and why each failed test failed: ctest
# itself shows only "***Skipped" or "***Failed", and the reason GoogleTest
# printed stays in the test log.
run_ctest() {
    local preset=$1 status=0
    shift
    ctest --preset "$preset" "$@" || status=$?
    local log="build/$preset/Testing/Temporary/LastTest.log"
    if [ -f "$log" ]; then
        awk '
            /^[0-9]+\/[0-9]+ Test: / {
                name = $0
                sub(/^[0-9]+\/[0-9]+ Test: /, "", name)  # names may hold blanks
                sub(/  # GetParam\(\) = .*/, "", name)
            }
            /: Skipped$/ { reason = ""; taking = 1; next }
            taking && /^\[  SKIPPED \]/ { printf "skipped: %s: %s\n", name, reason; taking = 0; next }
            taking { reason = reason (reason == "" ? "" : " ") $0 }
        ' "$log"
        print_failed_output "$log"
    fi
    return "$status"
}

# Prints, for each test the ctest log "$1" records as failed, what the test
# printed, at most 60 lines of it: GoogleTest's own framing (the banner,
# the filter, the totals) is left out, and when what is left is still
# longer, it starts at the first failure message. Lines are cut at 400
# characters, since a failed comparison of long texts prints them whole.
print_failed_output() {
    awk -v log_file="$1" -v most=60 -v widest=400 '
        function clipped(line) {
            if (length(line) <= widest) return line
            return substr(line, 1, widest) " [... " (length(line) - widest) " more characters]"
        }
        function framing(line) {
            return line ~ /^Running main\(\) from / || line ~ /^Note: Google Test filter = / ||
                   line ~ /^\[==========\] / || line ~ /^\[----------\] / ||
                   line ~ /^\[  PASSED  \] / || line ~ /^\[  FAILED  \] [0-9]+ tests?, listed below:$/ ||
                   line ~ /^\[  FAILED  \] [^ ]+$/ || line ~ /^ ?[0-9]+ FAILED TESTS?$/ || line == ""
        }
        # The lines between "Output:" (and the rule under it) and
        # "<end of output>": what the test printed.
        taking {
            sub(/\r$/, "")
            last = sub(/<end of output>$/, "")
            if (!(last && $0 == "") && !framing($0)) {
                kept[++count] = clipped($0)
                if (first_failure == 0 && $0 ~ /: Failure$/) first_failure = count
            }
            if (last) taking = 0
            next
        }
        /^[0-9]+\/[0-9]+ Test: / {
            name = $0
            sub(/^[0-9]+\/[0-9]+ Test: /, "", name)  # names may hold blanks
            count = 0
            first_failure = 0
            next
        }
        /^Output:$/ { getline; taking = 1; next }
        /^Test Failed/ {
            printf "failed: %s; what it printed:\n", name
            if (count == 0) print "    (nothing beyond the GoogleTest framing)"
            from = 1
            if (count > most && first_failure > 1) {
                from = first_failure
                printf "    [... %d line%s before the first failure]\n", from - 1, from == 2 ? "" : "s"
            }
            for (i = from; i <= count && i < from + most; i++) print "    " kept[i]
            if (count >= from + most) {
                printf "    [... %d more lines in %s]\n", count - from - most + 1, log_file
            }
        }
    ' "$1"
}
