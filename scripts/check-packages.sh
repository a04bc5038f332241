#!/usr/bin/env bash
# Builds the two packages and checks them as a user would meet them:
#   - the install into a throw-away prefix: a working binary, a man page
#     that lints clean and that man -l renders, the bash completion, the
#     copyright and the changelog;
#   - the .deb of the native build, unpacked with dpkg-deb -x into a
#     throw-away directory, its binary run on the sample map, and checked
#     by lintian, which must find no errors;
#   - the .zip of the Windows build, listed, its facetab.exe run under Wine
#     on the sample map, and its facetab.txt, the man page as plain text.
# The Windows part is left out with --native-only.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

need_packages cmake g++ make dpkg-dev file lintian mandoc man-db groff-base

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a facetab binary ("$2" and on) on a copy of the sample map and
# checks the CSV against the file "$1".
convert_sample() {
    local expected=$1 dir
    shift
    dir=$(mktemp -d "$work/sample.XXXXXX")
    cp examples/sample.map "$dir/"
    (cd "$dir" && "$@" sample.map full hex)
    cmp "$dir/sample.csv" "$expected"
}

echo "== native build, install into a throw-away prefix"
cmake --preset default "${CMAKE_CHECKED[@]}" >/dev/null
cmake --build --preset default -j "$JOBS" --target facetab
mkdir "$work/expected"
cp examples/sample.map "$work/expected/"
(cd "$work/expected" && "$OLDPWD/build/default/facetab" sample.map full hex >/dev/null)
mv "$work/expected/sample.csv" "$work/expected.csv"
cmake --install build/default --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/facetab" --version
mandoc -Tlint -W warning doc/facetab.1
gzip -dc "$work/prefix/share/man/man1/facetab.1.gz" | cmp - doc/facetab.1
MANWIDTH=80 man -l "$work/prefix/share/man/man1/facetab.1.gz" 2>&1 >"$work/man.txt" |
    { ! grep . ; }
grep -q "^NAME" "$work/man.txt" && grep -q "EXIT STATUS" "$work/man.txt"
test -f "$work/prefix/share/doc/facetab/README.md"
cmp "$work/prefix/share/doc/facetab/copyright" LICENSE
gzip -dc "$work/prefix/share/doc/facetab/changelog.gz" | cmp - doc/changelog
# The completion, in a folder of two maps: after the map, the option words
# and further maps; the options before the map too.
mkdir "$work/completion"
touch "$work/completion/a.map" "$work/completion/b.map"
complete_words() {
    (cd "$work/completion" && bash -c 'source "$1"; shift; COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _facetab; echo "${COMPREPLY[*]}"' \
        _ "$work/prefix/share/bash-completion/completions/facetab" "$@")
}
test "$(complete_words facetab a.map f)" = "full"
test "$(complete_words facetab -o t.csv a.map full b)" = "b.map"
test "$(complete_words facetab a.map e)" = "entity"
test "$(complete_words facetab a.map ch)" = "check"
convert_sample "$work/expected.csv" "$work/prefix/bin/facetab" >/dev/null
echo "install: binary, man page, completion and documents in place"

echo "== .deb"
cpack --preset default >/dev/null
deb=$(ls build/default/facetab_*.deb)
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\):/  \1:/p'
dpkg-deb --contents "$deb" | awk '{print "  " $6}'
dpkg-deb -x "$deb" "$work/deb"
convert_sample "$work/expected.csv" "$work/deb/usr/bin/facetab" >/dev/null
echo "$deb: unpacked, converts the sample map"
# Errors fail the check; the warnings and notes lintian finds are shown.
# (lintian says so when it runs as root; that is not about the package.)
lintian --info "$deb" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1
echo "$deb: lintian finds no errors"

if [ "${1:-}" = "--native-only" ]; then
    exit 0
fi

echo "== Windows .zip"
need_packages g++-mingw-w64-x86-64-posix wine64
cmake --preset windows "${CMAKE_CHECKED[@]}" >/dev/null
cmake --build --preset windows -j "$JOBS" --target facetab
cpack --preset windows >/dev/null
zip=$(ls build/windows/facetab-*-windows-x86_64.zip)
cmake -E tar tf "$zip" | sed 's/^/  /'
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$OLDPWD/$zip")
for file in facetab.exe README.md LICENSE facetab.txt; do
    test -f "$work/zip/$file"
done
# The man page as Notepad shows it: its sections, CR LF line ends, and no
# backspaces of terminal bold or underline.
grep -q "^NAME"$'\r'"$" "$work/zip/facetab.txt"
grep -q "^EXIT STATUS"$'\r'"$" "$work/zip/facetab.txt"
if grep -q $'\b' "$work/zip/facetab.txt" || grep -qv $'\r$' "$work/zip/facetab.txt"; then
    echo "facetab.txt: backspaces or lines without CR LF" >&2
    exit 1
fi
# The same rows, with the CR LF line ends of Windows.
sed 's/$/\r/' "$work/expected.csv" >"$work/expected-crlf.csv"
FACETAB_WINEPREFIX=$PWD/build/windows/wineprefix \
    convert_sample "$work/expected-crlf.csv" "$PWD/cmake/wine-emulator.sh" \
    "$work/zip/facetab.exe" >/dev/null
echo "$zip: holds facetab.exe, README.md, LICENSE and facetab.txt; its facetab.exe converts the sample map"
