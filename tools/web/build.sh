#!/usr/bin/env bash
# Builds the browser version into build/web (index.html and what it loads) with Debian's
# emscripten, over the libraries tools/web/build-deps.sh compiles once into its cache. The game is
# compiled as a jumbo build (each library one unit): quicker whole, slower for one file, and for
# size (-Oz: the page's first load is mostly the game's code). tools/web/package.js then names the
# files after their content, writes the manifest and the service worker, and compresses.
#   tools/web/build.sh          then serve build/web: node tools/web/serve.js
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
jobs="${WRIGGLE_JOBS:-$(nproc)}"
deps="$(WRIGGLE_JOBS=$jobs "$root/tools/web/build-deps.sh" | tail -1)"
# emscripten's JavaScript tools use Debian's node modules (node-acorn), which a node from
# elsewhere does not look in by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S "$root" -B "$root/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-Oz -DNDEBUG" "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Oz" \
    -DWRIGGLE_BUILD_TESTS=OFF -DWRIGGLE_BUILD_BENCH=OFF -DWRIGGLE_JUMBO=ON -DWRIGGLE_JUMBO_BATCH=0 "-DWRIGGLE_WEB_DEPS=$deps" >/dev/null
cmake --build "$root/build/web-cmake" --target wriggle -j "$jobs"

# The app's icons, drawn from the game's art by the game's own rasteriser (the art sheet tool, built
# here for the machine itself: a single file over the desktop's SDL).
tools="$root/build/web-tools"
mkdir -p "$tools"
artsheet="$tools/wriggle-artsheet"
if [ ! -x "$artsheet" ] || [ "$root/tools/artsheet/artsheet.cpp" -nt "$artsheet" ]; then
    c++ -O1 -std=c++20 "$root/tools/artsheet/artsheet.cpp" $(pkg-config --cflags --libs sdl2 SDL2_image) -o "$artsheet"
fi
"$artsheet" --layout "$root/tools/web/icon.txt" 48 "$tools/icon-192.png"
"$artsheet" --layout "$root/tools/web/icon.txt" 128 "$tools/icon-512.png"

out="$root/build/web"
node "$root/tools/web/package.js" "$root/build/web-cmake/app" "$tools" "$out"
