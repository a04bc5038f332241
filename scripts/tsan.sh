#!/usr/bin/env bash
# Builds the tool and its tests under the thread sanitizer (tsan preset)
# and runs the tests of what runs on several threads; any report fails
# the run (a report in the tool, which the end-to-end tests run, changes
# its exit status and its error stream).
#
#   JOBS  build and test parallelism (default: processors, at most 6)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

# clang 14's ThreadSanitizer cannot start where the kernel places mappings
# with more than 28 random bits (vm.mmap_rnd_bits, 32 on some newer
# systems): there the script runs again with address randomization off,
# which the tests and the tool they start inherit.
if [ -z "${FACETAB_TSAN_NO_ASLR:-}" ] &&
    [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
    exec env FACETAB_TSAN_NO_ASLR=1 setarch "$(uname -m)" -R bash "$0" "$@"
fi

# The concurrency tests: the work pool, the chunk pipeline, a map file
# converted again alone, the map batch, the cleanup table, the texture
# table the threads share, and end to end
# the pattern runs, table runs, faults and signals, the checks and the
# report (a large map is checked on a thread of its own), each run of the tool
# on as many threads as the machine gives it (and on 1, 4 and 16 where a
# test sets the processors).
concurrency_tests='^(WorkPool|MapStream|MapFile|MapBatch|CleanupTable|TextureDefaults|TextureRows'
concurrency_tests+='|PatternRunEndToEnd|SeveralMaps|Table|Faults|Signals/InterruptedPatternRun'
concurrency_tests+='|OwnGameDirectory|FaceStudy|CheckWord|Report)\.'

cmake --preset tsan "${CMAKE_CHECKED[@]}"
cmake --build --preset tsan -j "$JOBS"
run_ctest tsan -j "$JOBS" -R "$concurrency_tests"
