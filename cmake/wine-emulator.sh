#!/bin/sh
# Runs a Windows program ("$@") under Wine: the cross-compiling emulator of
# the MinGW-w64 build, so ctest runs the tests through it.
#
# The Wine prefix is $FACETAB_WINEPREFIX (the "windows" preset puts it in
# the build tree), else ${TMPDIR:-/tmp}/facetab-wineprefix-<uid>. An ambient
# WINEPREFIX is ignored on purpose: a developer's ~/.wine is never touched.
# The prefix is created on first use, under flock, because ctest runs tests
# and test discovery in parallel.
set -eu

prefix=${FACETAB_WINEPREFIX:-${TMPDIR:-/tmp}/facetab-wineprefix-$(id -u)}

# Debian's wine64 package ships its loader as /usr/lib/wine/wine64 and puts
# nothing on PATH; the "wine" package adds /usr/bin/wine.
if [ -n "${FACETAB_WINE:-}" ]; then wine=$FACETAB_WINE
elif [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64
elif command -v wine64 >/dev/null 2>&1; then wine=$(command -v wine64)
elif command -v wine >/dev/null 2>&1; then wine=$(command -v wine)
else
    echo "wine-emulator.sh: no Wine found (apt-get install wine64)" >&2
    exit 127
fi
if [ -x /usr/lib/wine/wineserver64 ]; then server=/usr/lib/wine/wineserver64
else server=wineserver
fi

export WINEPREFIX="$prefix"
export WINELOADER="$wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # never offer to install Mono or Gecko
# Wine stores a Windows file name as a Unix one in the locale's character
# set. In the C locale, as on a fresh machine with no LANG, a name outside
# ASCII cannot be stored at all, and every test of such names would fail
# for a reason that is Wine's, not the program's.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY               # console programs only

# Neither wineboot nor wineserver may inherit the lock's descriptor (9>&-):
# a wineserver holding it would block every later test until it exits.
if [ ! -f "$prefix/.facetab-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/.facetab-ready" ]; then
            "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
            # wineboot returns before the prefix is fully written.
            "$server" -w 9>&- || true
            if [ ! -f "$prefix/system.reg" ]; then
                echo "wine-emulator.sh: wineboot failed for $prefix" >&2
                exit 1
            fi
            touch "$prefix/.facetab-ready"
        fi
    ) 9>"$prefix.lock"
fi

# Start the wineserver here, and let a throw-away process start Wine's
# helper processes (services.exe, explorer.exe, ...) with their output on
# /dev/null. Started by the first test instead, they would inherit ctest's
# output pipe and ctest would wait for them to exit, seconds per test.
# "wineserver -p" succeeds only when it starts a new server.
(
    flock 9
    if "$server" -p"${FACETAB_WINESERVER_PERSIST:-10}" </dev/null >/dev/null 2>&1 9>&-; then
        "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$prefix.lock"

# Now and then, on a loaded machine, Wine fails to start a program at all:
# it exits at once, with an error status, having printed nothing. Every
# test program prints a line as its first act, so a run that failed
# without a byte on standard output never reached the program, and is
# started again, twice at most. A program that did start is never run
# again: its output is passed on as it is, whatever its status.
out=$(mktemp "${TMPDIR:-/tmp}/facetab-wine-out.XXXXXX")
trap 'rm -f "$out"' EXIT
trap 'exit 130' INT TERM HUP
attempt=1
while :; do
    status=0
    "$wine" "$@" >"$out" || status=$?
    if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -ge 3 ]; then
        break
    fi
    echo "wine-emulator.sh: $1 ended with status $status before printing anything (Wine did not start it); starting it again" >&2
    attempt=$((attempt + 1))
done
cat "$out"
exit "$status"
