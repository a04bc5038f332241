#!/usr/bin/env bash
# Peak resident memory and time of one conversion of each map that holds
# very long lines, as /usr/bin/time -v reports them:
#   - a 50 MB classname line followed by 300 MB of short key lines;
#   - 30 comment lines of 20 MB each;
#   - one face line of 100 MB (its row is as long).
# Memory must stay within the chunk ring plus three times the longest line,
# and time linear in the map's size.
#   bench/long_line_memory.sh [facetab]
set -euo pipefail
tool=$(realpath "${1:-build/default/facetab}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
with open("classname.map", "w") as f:
    f.write('"classname" "' + "c" * 50_000_000 + '"\n')
    line = '"origin" "0 0 0"\n'
    f.write(line * (300_000_000 // len(line)))
with open("lines.map", "w") as f:
    for _ in range(30):
        f.write("// " + "x" * 20_000_000 + "\n")
with open("face.map", "w") as f:
    f.write("// brush 1\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) " + "t" * 100_000_000 +
            " 0 0 0 1 1 0 0 0\n}\n")
PY
for map in classname lines face; do
    /usr/bin/time -f "%M %e" -o time.txt "$tool" "$map.map" >/dev/null
    read -r rss seconds <time.txt
    printf '%-10s %5d MB map  max RSS %7d KB  %6s s\n' "$map" \
        $(( $(stat -c %s "$map.map") / 1000000 )) "$rss" "$seconds"
done
