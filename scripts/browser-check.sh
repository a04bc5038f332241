#!/usr/bin/env bash
# Loads an HTML page in headless Chromium, as a page test needs it: writes
# the DOM as it stands after the page has loaded (--dump-dom) and a
# screenshot of a 1200 x 2000 window, for the test to check what the page
# holds and shows.
#
#   scripts/browser-check.sh PAGE.html DOM.html SCREENSHOT.png
#
# Exits 0 with both files written; 77 when Chromium is missing or cannot
# start here (as in a container without what it needs), the reason on
# standard error, which ctest takes as a skip (SKIP_RETURN_CODE 77); 1
# when the page is missing or Chromium fails on it; 2 when called wrongly.
# Chromium runs with a profile of its own in a temporary folder, removed
# afterwards, without the sandbox (which needs privileges a container or
# root lacks) and without the GPU.
#
#   CHROMIUM         the browser (default /usr/bin/chromium, else chromium
#                    or chromium-browser on PATH)
#   BROWSER_TIMEOUT  seconds each run of the browser may take (default 60)
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 PAGE.html DOM.html SCREENSHOT.png" >&2
    exit 2
fi
page=$1
dom=$2
screenshot=$3
seconds=${BROWSER_TIMEOUT:-60}

skip() {
    echo "browser-check: skipped: $*" >&2
    exit 77
}

browser=${CHROMIUM:-}
if [ -z "$browser" ]; then
    for candidate in /usr/bin/chromium chromium chromium-browser; do
        if command -v "$candidate" >/dev/null 2>&1; then
            browser=$(command -v "$candidate")
            break
        fi
    done
fi
if [ -z "$browser" ] || ! command -v "$browser" >/dev/null 2>&1; then
    skip "no Chromium (apt-get install chromium, or set CHROMIUM)"
fi
if [ ! -f "$page" ]; then
    echo "browser-check: no page $page" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/facetab-browser.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The page as a file: URL, its path made absolute and every byte outside
# the unreserved ones percent-encoded.
absolute=$(cd "$(dirname "$page")" && pwd -P)/$(basename "$page")
url=file://
LC_ALL=C
for ((i = 0; i < ${#absolute}; i++)); do
    c=${absolute:i:1}
    case $c in
    [A-Za-z0-9/._~-]) url+=$c ;;
    *) url+=$(printf '%%%02X' "'$c") ;;
    esac
done

# The browser with its own profile, home and caches, all in $work.
run_browser() {
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        timeout "$seconds" "$browser" --headless --no-sandbox --disable-gpu \
        --user-data-dir="$work/profile" --no-first-run --no-default-browser-check \
        --disable-dev-shm-usage --disable-extensions --hide-scrollbars --mute-audio \
        --virtual-time-budget=10000 "$@"
}

# Its messages, without the noise of a machine with no session bus.
messages() {
    grep -v -e 'dbus/' -e 'unexpected operator' "$1" | tail -n 5 || true
}

# Whether it starts at all: an empty page's DOM.
mkdir -p "$work/home"
if ! run_browser --dump-dom about:blank >"$work/blank.html" 2>"$work/blank.log" ||
    ! grep -q '<html' "$work/blank.html"; then
    skip "Chromium ($browser) cannot start here: $(messages "$work/blank.log" | tr '\n' ' ')"
fi

if ! run_browser --dump-dom "$url" >"$work/dom.html" 2>"$work/dom.log" ||
    ! grep -q '<html' "$work/dom.html"; then
    echo "browser-check: Chromium did not load $page:" >&2
    messages "$work/dom.log" >&2
    exit 1
fi
if ! run_browser --screenshot="$work/screenshot.png" --window-size=1200,2000 "$url" \
    >/dev/null 2>"$work/screenshot.log" ||
    [ "$(head -c 4 "$work/screenshot.png" 2>/dev/null | od -A n -t x1 | tr -d ' ')" != 89504e47 ]; then
    echo "browser-check: Chromium made no screenshot of $page:" >&2
    messages "$work/screenshot.log" >&2
    exit 1
fi
cp "$work/dom.html" "$dom"
cp "$work/screenshot.png" "$screenshot"
