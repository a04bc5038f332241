#!/usr/bin/env bash
# Peak resident memory of one conversion of a generated map of each given
# size in MB (default: 1 and 500), as /usr/bin/time -v reports it.
#   bench/memory_check.sh [build dir] [sizes...]
set -euo pipefail
build=${1:-build/bench}
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1 500)
gen=$(realpath "$build/bench/facetab_gen_map")
tool=$(realpath "$build/facetab")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for mb in "${sizes[@]}"; do
    "$gen" "map$mb.map" "$mb" >/dev/null
    for options in "" "full" "hex" "full hex"; do
        # shellcheck disable=SC2086 # the options are separate words
        rss=$(/usr/bin/time -v "$tool" "map$mb.map" $options 2>&1 >/dev/null |
              sed -n 's/.*Maximum resident set size (kbytes): //p')
        printf '%6s MB map, %-13s max RSS %6s KB\n' "$mb" "${options:-short names}" "$rss"
    done
    rm -f "map$mb.map" "map$mb.csv"
done
