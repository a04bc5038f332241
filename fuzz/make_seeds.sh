#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/seeds/ from the fixture and example
# maps: each map whole for the map harness, and each distinct face line
# (behind a 4-byte brush number, and once more behind a classname) for the
# face harness. Inputs that once broke a harness live in fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds
rm -rf "$out/face_line" "$out/map_text"
mkdir -p "$out/face_line" "$out/map_text"
n=0
for map in tests/fixtures/*.map examples/*.map; do
    name=$(basename "$map" .map)
    cp "$map" "$out/map_text/$name"
    tr -d '\r' <"$map" | sed -n 's/^[[:space:]]*\((.*\)$/\1/p' | sort -u | while IFS= read -r line; do
        n=$((n + 1))
        { printf '\003\000\000\000'; printf '%s' "$line"; } >"$out/face_line/$name-$n"
        { printf '\377\377\377\377'; printf 'func_door\000%s' "$line"; } >"$out/face_line/$name-$n-classname"
    done
done
