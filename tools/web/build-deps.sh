#!/usr/bin/env bash
# Compiles SDL2, SDL2_image, FreeType and SDL2_ttf for WebAssembly from Debian's own
# source packages, once, into a cache folder (default build/web-deps) that later builds reuse.
# Only what the game uses is built: PNG and SVG images (SDL_image's own stb and nanosvg code),
# TrueType fonts without HarfBuzz; no optional codecs. The game mixes its own sound (SDL's audio).
#   tools/web/build-deps.sh [CACHE_DIR]     prints the install prefix on its last line
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="$(realpath -m "${1:-$root/build/web-deps}")"
sources=(libsdl2 libsdl2-image freetype libsdl2-ttf)
flags="-O2"
jobs="${WRIGGLE_JOBS:-$(nproc)}"

# Debian's source packages come through a private apt configuration under build/ (its own source
# list, made from the machine's Debian archives, its own lists and cache; the machine's keyrings):
# nothing of the machine's apt set-up changes, and no system-wide update runs. Its lists are
# fetched once, and again when the machine's archives change or a day has gone.
apt_dir="$root/build/apt"
node "$root/tools/web/apt-sources.js" /etc/apt "$apt_dir" >/dev/null
export APT_CONFIG="$apt_dir/apt.conf"
if [ -z "$(find "$apt_dir/updated" -mmin -1440 2>/dev/null)" ]; then
    apt-get update -q >&2
    touch "$apt_dir/updated"
fi

# The cache is keyed by the source versions, the compiler and the flags, so a Debian update or a
# change here builds anew instead of mixing old and new.
versions=""
for s in "${sources[@]}"; do
    v="$(apt-cache showsrc "$s" 2>/dev/null | awk '/^Version:/ {print $2; exit}')"
    [ -n "$v" ] || { echo "no source package $s in the Debian archives of /etc/apt ($apt_dir)" >&2; exit 1; }
    versions+="$s=$v "
done
key="$(printf '%s|%s|%s|%s' "$versions" "$(emcc --version | head -1)" "$flags" "$(sha256sum "$0" | cut -c1-16)" |
       sha256sum | cut -c1-16)"
prefix="$cache/$key"
if [ -f "$prefix/done" ]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$prefix"
src="$prefix/src"
mkdir -p "$src" "$prefix/lib" "$prefix/include/SDL2"
cd "$src"
for s in "${sources[@]}"; do
    # The source trees are only read by this build, so apt's sandbox user need not reach them.
    apt-get source -q "$s" >/dev/null 2>&1 || apt-get source "$s" >&2
done
dir() { find "$src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }
common=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$flags" "-DCMAKE_INSTALL_PREFIX=$prefix"
        -DBUILD_SHARED_LIBS=OFF -G Ninja)

cc() {  # cc LIB.a CFLAGS... -- FILES...: compiles the files, jobs at a time, into one archive
    local out="$1"; shift
    local cflags=()
    while [ "$1" != "--" ]; do cflags+=("$1"); shift; done
    shift
    local objdir="$src/obj/${out%.a}" running=0 i
    mkdir -p "$objdir"
    # Eight files to one emcc: each start of emcc costs about as much as compiling a small file.
    # The objects are named after the sources (no two share a name) in the object folder.
    for ((i = 1; i <= $#; i += 8)); do
        (cd "$objdir" && emcc $flags "${cflags[@]}" -c "${@:i:8}") &
        if (( ++running >= jobs )); then wait -n; running=$((running - 1)); fi
    done
    while (( running > 0 )); do wait -n; running=$((running - 1)); done
    emar rcs "$prefix/lib/$out" "$objdir"/*.o
}
sdlinc=(-I"$prefix/include/SDL2" -I"$prefix/include")

# SDL2, compiled file by file with its own configuration for the browser (SDL_config.h picks
# SDL_config_emscripten.h): video, events, timers, audio and the 2D renderers; no threads (a page
# served over plain HTTP cannot share memory with workers). Its CMake configure alone takes three
# times as long as compiling it.
sdl="$(dir libsdl2)"
sdlsrc=()
for d in . atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file \
         filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten libm loadso/dlopen \
         locale locale/emscripten misc misc/emscripten power power/emscripten render render/opengles2 \
         render/software sensor sensor/dummy stdlib thread thread/generic timer timer/unix video \
         video/emscripten video/yuv2rgb; do
    sdlsrc+=("$sdl/src/$d"/*.c)
done
cc libSDL2.a -I"$sdl/include" -- "${sdlsrc[@]}"
cp "$sdl"/include/*.h "$prefix/include/SDL2/"

# SDL2_image: PNG through its stb_image copy (saving through its miniz copy) and SVG through nanosvg.
img="$(dir libsdl2-image)"
# The other formats' files compile to stubs that say the format is not supported.
cc libSDL2_image.a "${sdlinc[@]}" -DLOAD_PNG -DLOAD_SVG -DUSE_STBIMAGE -DSDL_IMAGE_SAVE_PNG=1 -- "$img"/IMG*.c
cp "$img/SDL_image.h" "$prefix/include/SDL2/"

# FreeType: TrueType and the standard modules, no compressed fonts, no PNG or HarfBuzz.
emcmake cmake -S "$(dir freetype)" -B "$src/b-ft" "${common[@]}" -DFT_DISABLE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
cmake --build "$src/b-ft" -j "$jobs" >/dev/null
cmake --install "$src/b-ft" >/dev/null

ttf="$(dir libsdl2-ttf)"
cc libSDL2_ttf.a "${sdlinc[@]}" -I"$prefix/include/freetype2" -DTTF_USE_HARFBUZZ=0 -- "$ttf/SDL_ttf.c"
cp "$ttf/SDL_ttf.h" "$prefix/include/SDL2/"

# The JSON library is one header (Debian's nlohmann-json3-dev), used as it is.
cp -r /usr/include/nlohmann "$prefix/include/"

rm -rf "$src"
touch "$prefix/done"
echo "$prefix"
