#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz preset, clang) and runs each one for
# a bounded time, starting from the seeds in fuzz/seeds and the inputs of
# earlier findings in fuzz/findings (replayed first). A crash, a
# sanitizer report or a broken property fails the script, and the input
# that caused it is printed as a hex dump and as base64 so that it can be
# rebuilt from the log:  base64 -d > crash && ./<harness> crash
#
#   FUZZ_SECONDS  time per harness (default 60)
#   JOBS          build parallelism (default: processors, at most 6)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

seconds=${FUZZ_SECONDS:-60}

cmake --preset fuzz "${CMAKE_CHECKED[@]}"
cmake --build --preset fuzz -j "$JOBS"

work=build/fuzz/run
rm -rf "$work"
status=0
for harness in face_line map_text picture; do
    mkdir -p "$work/$harness/corpus" "$work/$harness/artifacts"
    # The map harnesses take the map's words; the picture harness, binary
    # files, none.
    dict=(-dict=fuzz/map.dict)
    [ "$harness" != picture ] || dict=()
    echo "== fuzzing $harness for ${seconds}s"
    if ! build/fuzz/fuzz/${harness}_fuzzer \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        "${dict[@]}" -print_final_stats=1 \
        -artifact_prefix="$work/$harness/artifacts/" \
        "$work/$harness/corpus" "fuzz/seeds/$harness" $(ls -d "fuzz/findings/$harness" 2>/dev/null) \
        >"$work/$harness/log" 2>&1; then
        status=1
        echo "!! $harness failed; the end of its log:"
        tail -n 60 "$work/$harness/log"
    else
        grep -E '^stat::number_of_executed_units|^Done' "$work/$harness/log" || true
    fi
    for input in "$work/$harness/artifacts"/*; do
        [ -e "$input" ] || continue
        status=1
        echo "!! input that broke $harness: $input ($(wc -c <"$input") bytes)"
        od -A x -t x1z -v "$input" | head -n 200
        echo "-- base64:"
        base64 "$input"
    done
done
exit "$status"
