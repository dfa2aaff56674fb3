#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds Wriggle.
#   ./wriggle.sh play   install what is missing, build, start the game
#   ./wriggle.sh test   install what is missing, build, run every test (also under the address, undefined-
#                       behaviour and thread sanitizers)
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
          nlohmann-json3-dev libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-comfortaa)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build() {
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)"
}

case "${1:-}" in
    play)
        install_missing
        build
        shift
        exec ./build/release/app/wriggle "$@"
        ;;
    test)
        install_missing
        build
        ctest --preset release -j "$(nproc)" --timeout 600
        # The same suite again under the address and undefined-behaviour sanitizers.
        cmake --preset asan >/dev/null
        cmake --build --preset asan -j "$(nproc)"
        ctest --preset asan -j "$(nproc)" --timeout 900
        # The game and platform tests under the thread sanitizer: downloads, the analytics check, the
        # store's writer and the log run on threads of their own. Address randomisation is off for it
        # (setarch -R): kernels with wide randomisation break the sanitizer's memory layout.
        cmake --preset tsan >/dev/null
        cmake --build --preset tsan -j "$(nproc)"
        setarch "$(uname -m)" -R ctest --preset tsan -j "$(nproc)" --timeout 900
        ;;
    *)
        echo "usage: $0 play|test" >&2
        exit 2
        ;;
esac
