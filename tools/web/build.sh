#!/usr/bin/env bash
# Builds the browser version into build/web (index.html and what it loads) with Debian's
# emscripten, over the libraries tools/web/build-deps.sh compiles once into its cache. The game is
# compiled as a jumbo build (each library one unit): quicker whole, slower for one file.
#   tools/web/build.sh          then serve build/web, e.g. python3 -m http.server -d build/web
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
jobs="${WRIGGLE_JOBS:-$(nproc)}"
deps="$(WRIGGLE_JOBS=$jobs "$root/tools/web/build-deps.sh" | tail -1)"
# emscripten's JavaScript tools use Debian's node modules (node-acorn), which a node from
# elsewhere does not look in by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S "$root" -B "$root/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O2" \
    -DWRIGGLE_BUILD_TESTS=OFF -DWRIGGLE_BUILD_BENCH=OFF -DWRIGGLE_JUMBO=ON -DWRIGGLE_JUMBO_BATCH=0 "-DWRIGGLE_WEB_DEPS=$deps" >/dev/null
cmake --build "$root/build/web-cmake" --target wriggle -j "$jobs"
out="$root/build/web"
rm -rf "$out"
mkdir -p "$out"
cp "$root"/build/web-cmake/app/index.{js,wasm,data} "$out/"
sed 's|{{{ SCRIPT }}}|<script async src="index.js"></script>|' "$root/platform/web/shell.html" >"$out/index.html"
echo "built $out ($(du -sb "$out" | cut -f1) bytes)"
