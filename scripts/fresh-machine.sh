#!/usr/bin/env bash
# Follows the README on a fresh Debian 12 system, as a new user would:
# builds a minimal Debian 12 root with debootstrap, copies the sources in
# (no .git: a tarball's view), installs the prerequisites with
# the README's own command, then runs the README's two set-up commands
# exactly as the README gives them. A package that a script uses but does
# not install fails here, even where this machine has it already.
#
# The root lives in a temporary folder and is removed again, with its
# mounts, whether the run passes or fails: the mounts are made inside a
# mount namespace of their own, which the system takes down with the
# last process in it.
#
# Needs root (debootstrap, chroot, mounts) and a Debian mirror: the first
# one this machine's apt sources name.
#
#   FRESH_SUITE    the Debian release (default bookworm)
#   FRESH_MIRROR   the mirror, instead of the one apt's sources name
#   FRESH_KEEP=1   keep the root for a look inside after a failure
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

suite=${FRESH_SUITE:-bookworm}

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-machine.sh needs root: debootstrap, chroot and mounts" >&2
    exit 1
fi
need_packages debootstrap

# The first Debian mirror this machine's apt sources name for the suite:
# deb822 .sources files (URIs: and Suites: lines) and one-line .list files.
apt_mirror() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            function flush() {
                if (uris != "" && (" " suites " ") ~ (" " suite " ") && types ~ /(^| )deb( |$)/) {
                    split(uris, u, " "); print u[1]; exit
                }
                uris = ""; suites = ""; types = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
            /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
            /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
            END { flush() }
        ' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        # deb [options] URI suite components...
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" |
            awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2 }'
    done
}
mirror=${FRESH_MIRROR:-$(apt_mirror | head -n 1)}
if [ -z "$mirror" ]; then
    echo "no Debian mirror for $suite in /etc/apt/sources.list*; set FRESH_MIRROR" >&2
    exit 1
fi

# The README's commands: its prerequisites (the apt-get command on the
# line that names them), and the first sh block after "Try it" and after
# "Run the whole test suite".
readme_block() {
    awk -v start="$1" '
        index($0, start) == 1 { found = 1; next }
        found && /^```sh/ { inside = 1; next }
        inside && /^```/ { exit }
        inside { print }
    ' README.md
}
prerequisites=$(grep -o '`apt-get update && apt-get install [^`]*`' README.md | head -n 1 | tr -d '`')
try_command=$(readme_block "Try it")
test_command=$(readme_block "Run the whole test suite")
for command in prerequisites try_command test_command; do
    if [ -z "${!command}" ]; then
        echo "fresh-machine.sh: the README's $command was not found" >&2
        exit 1
    fi
done

root=$(mktemp -d "${TMPDIR:-/var/tmp}/facetab-fresh.XXXXXX")
remove_root() {
    local status=$?
    if [ "${FRESH_KEEP:-0}" = 1 ] && [ "$status" -ne 0 ]; then
        echo "kept: $root"
    else
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap remove_root EXIT

started=$(date +%s)
step() { echo "== [$(($(date +%s) - started)) s] $*"; }

step "debootstrap: Debian $suite (minbase) from $mirror"
log="$root.debootstrap.log"
# In a mount namespace of its own too: debootstrap mounts /proc and /sys
# inside the root while it configures the packages.
if ! unshare --mount --propagation private \
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$log" 2>&1; then
    tail -n 40 "$log"
    rm -f "$log"
    exit 1
fi
rm -f "$log"

# In a git checkout, what is committed (what a clone of it holds); in an
# unpacked tarball, the files as they are, without the builds.
step "the sources, without .git"
mkdir -p "$root/home/user/facetab"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git archive --format=tar HEAD | tar -x -C "$root/home/user/facetab"
else
    tar -c --exclude=./build --exclude=./.git . | tar -x -C "$root/home/user/facetab"
fi

# What the machine itself would have: name resolution, and apt's answer
# yes to its question, as a user at the keyboard gives it (CI has no
# standard input to answer from).
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90assume-yes"

cat >"$root/home/user/run.sh" <<EOF
set -euo pipefail
export HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export DEBIAN_FRONTEND=noninteractive CI=\${CI:-}
cd /home/user/facetab
echo "== the prerequisites: $prerequisites"
{ $prerequisites; } >/home/user/apt.log 2>&1 || { cat /home/user/apt.log; exit 1; }
echo "== the README's first command: $try_command"
$try_command
installed() { dpkg-query -W -f='\${Installed-Size}\n' | awk '{ kb += \$1 } END { print int(kb / 1024) }'; }
before=\$(installed)
echo "== the README's test command: $test_command"
test_started=\$(date +%s)
$test_command
echo "== the test command took \$((\$(date +%s) - test_started)) s, installed \$((\$(installed) - before)) MB of packages (dpkg's count), and its builds hold \$(du -sm build | cut -f1) MB"
EOF

step "inside the fresh root"
# Mount and process namespaces of its own: every mount below ends with
# it, and when it ends, or is stopped, every process started inside ends
# too (the Wine server among them), so nothing holds the root any more.
unshare --mount --propagation private --pid --fork --kill-child -- bash -euo pipefail -c '
    root=$1
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount -t tmpfs tmpfs "$root/dev/shm"
    # With no environment but CI, as on a fresh machine (no LANG: the C locale).
    exec env -i CI="${CI:-}" "$(command -v chroot)" "$root" /bin/bash /home/user/run.sh
' _ "$root" &
inside=$!
# unshare holds SIGINT and SIGTERM back while it waits for the run; the
# end of unshare itself is what ends the run (--kill-child).
trap 'kill -KILL "$inside" 2>/dev/null; wait "$inside" || true; exit 130' INT TERM HUP
status=0
wait "$inside" || status=$?
trap - INT TERM HUP
if [ "$status" -ne 0 ]; then
    step "failed inside the fresh root (status $status)"
    exit "$status"
fi
step "passed"
