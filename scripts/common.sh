# Sourced by the scripts in this folder: installing missing packages, the
# build parallelism and the settings every build they make shares.

# Build and test parallelism: $JOBS, else the processors, at most 6.
JOBS=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n > 6 ? 6 : n)))}
export JOBS

# The builds the scripts make (CI's among them) treat warnings as errors.
CMAKE_CHECKED=(-DFACETAB_WERROR=ON)

# Installs the Debian packages named as arguments when any is missing;
# needs root (or sudo) only when it installs.
need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "missing packages: ${missing[*]} (install them by hand)" >&2
        return 1
    fi
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
