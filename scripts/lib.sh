# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail

VELUNT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELUNT_BUILD="${VELUNT_BUILD_DIR:-$VELUNT_ROOT/build}"

velunt_missing_packages() {
    local package
    grep -v -E '^\s*(#|$)' "$VELUNT_ROOT/scripts/packages.txt" | while read -r package; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$package"
        fi
    done
}

velunt_install_packages() {
    local missing
    missing=$(velunt_missing_packages)
    [ -z "$missing" ] && return 0
    echo "Installing missing Debian packages:" $missing
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

velunt_build() {
    cmake -S "$VELUNT_ROOT" -B "$VELUNT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$VELUNT_BUILD" -j "$(nproc)"
}
