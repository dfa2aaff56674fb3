#!/usr/bin/env bash
# Idle CPU: the game on its home screen and on a still level against a bare SDL2 loop
# (bench/bare_sdl_loop.cpp) with the same renderer, in the same run, alternating. CPU is the whole
# process's (every thread), from /proc/PID/stat, over SECS seconds after WARM seconds of start-up.
# Needs a display; on a machine without one:
#   xvfb-run -s "-screen 0 1280x1400x24" bench/idle_cpu.sh
# Environment: BUILD (build/release), WRIGGLE (the game, default BUILD's), BEFORE (another build of
# the game, measured in the same alternation, for a before/after pair), RENDERERS ("software
# opengl"), REPS (3), SECS (20), WARM (8).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/release}
wriggle=${WRIGGLE:-$build/app/wriggle}
before=${BEFORE:-}
renderers=${RENDERERS:-software opengl}
reps=${REPS:-3}
secs=${SECS:-20}
warm=${WARM:-8}
tck=$(getconf CLK_TCK)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'seconds 600\n' >"$tmp/home.txt"
printf 'tap PlayNow\nseconds 2\nsettle\nseconds 600\n' >"$tmp/level.txt"

# Percent of one core used by the command between WARM and WARM + SECS seconds.
measure() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$warm"
    local a t0 b t1
    a=$(awk '{print $14 + $15}' "/proc/$pid/stat"); t0=$(date +%s.%N)
    sleep "$secs"
    b=$(awk '{print $14 + $15}' "/proc/$pid/stat"); t1=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "scale=2; ($b - $a) * 100 / $tck / ($t1 - $t0)" | bc
}

game() {  # [PROGRAM] SCRIPT: the game in a window on the scene "Game", with a fresh data folder
    local program=$wriggle
    if [ $# -gt 1 ]; then program=$1; shift; fi
    local data="$tmp/data-$RANDOM"
    exec "$program" --scene Game --data-dir "$data" --script "$1"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "| renderer | screen | wriggle % of a core | bare SDL2 loop % | ratio |"
echo "|---|---|---|---|---|"
for r in $renderers; do
    export SDL_RENDER_DRIVER=$r
    : >"$tmp/bare" && : >"$tmp/home" && : >"$tmp/level" && : >"$tmp/home-before" && : >"$tmp/level-before"
    for _ in $(seq "$reps"); do
        measure "$build/bench/bare_sdl_loop" 0 >>"$tmp/bare"
        measure game "$tmp/home.txt" >>"$tmp/home"
        measure game "$tmp/level.txt" >>"$tmp/level"
        if [ -n "$before" ]; then
            measure game "$before" "$tmp/home.txt" >>"$tmp/home-before"
            measure game "$before" "$tmp/level.txt" >>"$tmp/level-before"
        fi
    done
    bare=$(median <"$tmp/bare")
    for s in home level ${before:+home-before level-before}; do
        w=$(median <"$tmp/$s")
        ratio=$(echo "scale=2; $w / $bare" | bc)
        echo "| $r | $s | $w | $bare | $ratio |"
    done
done
unset SDL_RENDER_DRIVER
