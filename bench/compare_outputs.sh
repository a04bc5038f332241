#!/usr/bin/env bash
# Converts one map with two facetab binaries in all four layouts and
# compares the CSV files and what each printed on standard output byte for
# byte: the check that a change left every output byte as it was. The
# error streams are compared too, and a difference there is reported
# without failing (notes may be new).
#   bench/compare_outputs.sh <reference facetab> <new facetab> <map>
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 <reference facetab> <new facetab> <map>" >&2
    exit 2
fi
reference=$(realpath "$1")
candidate=$(realpath "$2")
map=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/ref" "$work/new"
ln -s "$map" "$work/ref/map.map"
ln -s "$map" "$work/new/map.map"
status=0
for options in "" "full" "hex" "full hex"; do
    # shellcheck disable=SC2086 # the options are separate words
    (cd "$work/ref" && "$reference" map.map $options >"$work/ref.out" 2>"$work/ref.err")
    # shellcheck disable=SC2086
    (cd "$work/new" && "$candidate" map.map $options >"$work/new.out" 2>"$work/new.err")
    label=${options:-short names}
    if cmp "$work/ref/map.csv" "$work/new/map.csv" && cmp "$work/ref.out" "$work/new.out"; then
        echo "identical: ${label} ($(wc -c <"$work/new/map.csv") bytes, $(sha256sum <"$work/new/map.csv" | cut -c1-16)), standard output too"
    else
        echo "DIFFERENT: ${label}"
        status=1
    fi
    if ! cmp -s "$work/ref.err" "$work/new.err"; then
        echo "  error stream: $(wc -l <"$work/ref.err") lines before, $(wc -l <"$work/new.err") now:"
        sed 's/^/    /' "$work/new.err"
    fi
done
exit $status
