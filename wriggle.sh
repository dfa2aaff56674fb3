#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds Wriggle.
#   ./wriggle.sh play   install what is missing, build, start the game
#   ./wriggle.sh test   install what is missing, build, run every test (also under the address, undefined-
#                       behaviour and thread sanitizers, and in a headless browser)
#                       (each fuzz target runs short there too, in the sanitizer tree)
#   ./wriggle.sh web    install what is missing, build the browser version into build/web
#   ./wriggle.sh screens [OUT.png] [WxH]
#                       build, then write a contact sheet of every screen and state (docs/screens.png)
#   ./wriggle.sh long   the long runs of docs/reliability.md: each fuzz target for 10^6 inputs,
#                       1,000 kills, a soak of 10^6 actions under the sanitizers
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config python3 libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
          nlohmann-json3-dev libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-comfortaa
          clang libclang-rt-14-dev clang-format)

# The browser version: Debian's emscripten, the libraries' Debian sources (dpkg-dev unpacks them),
# Debian's chromium for its test, and node with npm for the test's driver.
web_packages=(emscripten dpkg-dev chromium)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

install_web() {
    install_missing "${web_packages[@]}"
    # node and npm from Debian unless a node with its own npm is there already.
    command -v node >/dev/null || install_missing nodejs
    command -v npm >/dev/null || install_missing npm
}

build_web() {
    install_web
    tools/web/build.sh
}

# The browser test: the page played in headless chromium (tests/web/play_test.js).
test_web() {
    build_web
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    node tests/web/setup_test.js
    node tests/web/play_test.js
}

# The C++ files: git's list in a checkout, else (an unpacked source archive) every one outside
# build/.
cxx_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z '*.cpp' '*.h'
    else
        find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0'
    fi
}

build() {
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)"
}

case "${1:-}" in
    play)
        install_missing "${packages[@]}"
        build
        shift
        exec ./build/release/app/wriggle "$@"
        ;;
    test)
        install_missing "${packages[@]}"
        # Every C++ file keeps the committed .clang-format style (Debian 12's clang-format 14).
        cxx_files | xargs -0 clang-format --dry-run --Werror
        build
        ctest --preset release -j "$(nproc)" --timeout 600
        # The same suite again under the address and undefined-behaviour sanitizers (clang), and in the
        # same tree each fuzz target (libFuzzer) over its seed corpus and 2,000 generated inputs.
        cmake --preset asan >/dev/null
        cmake --build --preset asan -j "$(nproc)"
        ctest --preset asan -j "$(nproc)" --timeout 900
        # The game and platform tests under the thread sanitizer: downloads, the analytics check, the
        # store's writer and the log run on threads of their own. Address randomisation is off for it
        # (setarch -R): kernels with wide randomisation break the sanitizer's memory layout.
        cmake --preset tsan >/dev/null
        cmake --build --preset tsan -j "$(nproc)"
        setarch "$(uname -m)" -R ctest --preset tsan -j "$(nproc)" --timeout 900
        test_web
        ;;
    web)
        install_missing "${packages[@]}"
        build_web
        echo "serve it with: node tools/web/serve.js   (docs/web.md)"
        ;;
    sound)
        # A recording of the mix (docs/sound.md): the home screen's music, then level 1 played.
        install_missing "${packages[@]}"
        build
        ./build/release/app/wriggle --headless --scene Game --script tools/sound/level1.txt \
            --audio-out docs/sound.wav
        echo "wrote docs/sound.wav"
        ;;
    screens)
        install_missing "${packages[@]}"
        build
        shift
        exec tools/screens/screens.sh "$@"
        ;;
    long)
        install_missing "${packages[@]}"
        runs="${2:-1000000}"
        # One sanitizer tree has the fuzz targets and the soak's test program.
        cmake --preset asan >/dev/null
        cmake --build --preset asan -j "$(nproc)" --target fuzz_targets game_tests
        for target in level_text prefs promo script solver; do
            mkdir -p "build/asan/tests/fuzz/work/$target"
            echo "fuzz $target: $runs inputs"
            (cd build/asan && "./tests/fuzz/${target}_fuzz" -runs="$runs" -max_len=8192 -rss_limit_mb=2048 -timeout=20 \
                -print_final_stats=1 "tests/fuzz/work/$target" "../../tests/fuzz/corpus/$target")
        done
        build
        WRIGGLE_KILLS=1000 ./build/release/tests/game_tests --gtest_filter='Kill.*'
        WRIGGLE_SOAK_ACTIONS=1000000 ./build/asan/tests/game_tests --gtest_filter='Soak.*'
        ;;
    *)
        echo "usage: $0 play|test|web|sound|screens|long [FUZZ_RUNS]" >&2
        exit 2
        ;;
esac
