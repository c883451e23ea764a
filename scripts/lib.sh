# Shared by the scripts: install what is missing, build, and a keyring of its own
# for a window that has no desktop session bus.
set -euo pipefail

VELUNT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELUNT_BUILD="${VELUNT_BUILD_DIR:-$VELUNT_ROOT/build}"

velunt_missing_packages() {
    local package
    grep -v -E '^\s*(#|$)' "$VELUNT_ROOT/scripts/packages.txt" | while read -r package; do
        # A Node.js installed from elsewhere brings its own npm, and Debian's
        # npm package would conflict with it.
        if [ "$package" = npm ] && command -v npm >/dev/null; then
            continue
        fi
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

# The Debian packages, then the fonts the npm registry carries.
velunt_install_dependencies() {
    velunt_install_packages
    velunt_install_fonts
}

# Fonts Debian does not package come from the npm registry, exactly as the lock
# file pins them (version and integrity), into scripts/fonts/node_modules.
velunt_install_fonts() {
    local fonts="$VELUNT_ROOT/scripts/fonts"
    [ -f "$fonts/node_modules/@expo-google-fonts/merriweather/package.json" ] && return 0
    echo "Installing the fonts pinned in scripts/fonts/package-lock.json"
    npm ci --prefix "$fonts" --ignore-scripts --no-audit --no-fund
}

velunt_build() {
    cmake -S "$VELUNT_ROOT" -B "$VELUNT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$VELUNT_BUILD" -j "$(nproc)"
}

velunt_port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

velunt_require_display() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "$(basename "$0") opens the Velunt window and needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
        echo "Run it from a desktop session (or under Xvfb), or use scripts/test for the headless tests." >&2
        exit 2
    fi
}

# Inside a private session bus: an unlocked gnome-keyring with a random
# password, living in a temporary home that velunt_stop_private_keyring removes.
keyring_pid="" keyring_home=""
velunt_start_private_keyring() {
    keyring_home=$(mktemp -d)
    export XDG_DATA_HOME="$keyring_home/data"
    [ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR="$keyring_home/run"
    mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    eval "$(head -c 24 /dev/urandom | base64 | gnome-keyring-daemon --unlock --components=secrets)"
    keyring_pid="${GNOME_KEYRING_PID:-}"
    # A call before the daemon owns the name would start a second, locked one.
    for _ in $(seq 1 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
            | grep -q 'boolean true' && break
        sleep 0.05
    done
}

velunt_stop_private_keyring() {
    if [ -n "$keyring_pid" ]; then kill "$keyring_pid" 2>/dev/null || true; fi
    if [ -n "$keyring_home" ]; then rm -rf "$keyring_home"; fi
}
