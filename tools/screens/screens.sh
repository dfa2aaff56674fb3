#!/usr/bin/env bash
# Writes a contact sheet of every screen and state of the game: each shot is a headless run of the
# real game driven by a short script, and the sheet puts the shots side by side, labelled.
#
#   tools/screens/screens.sh [OUT.png] [WxH]     (default docs/screens.png at 720x1280)
#
# It also writes OUT-body.png (docs/screens-body.png): the worm in every skin, straight, bent, and
# mid-turn, mid-climb, mid-fall and mid-crawl.
#
# Needs the release build (./wriggle.sh play or cmake --build --preset release). The shots stay in
# build/screens/WxH/ for a closer look.
set -euo pipefail
cd "$(dirname "$0")/../.."

out="${1:-docs/screens.png}"
size="${2:-720x1280}"
game=build/release/app/wriggle
sheet=build/release/tools/artsheet/wriggle-artsheet
levels=tools/screens/levels.json
for tool in "$game" "$sheet"; do
    [ -x "$tool" ] || { echo "screens: $tool is missing: build the release preset first" >&2; exit 2; }
done
shots="build/screens/$size"
rm -rf "$shots"
mkdir -p "$shots"

# shot NAME "OPTIONS" SCRIPT: one run of the game; SCRIPT's commands end with the screenshot.
shot() {
    local name="$1" options="$2" script="$3"
    # shellcheck disable=SC2086  # OPTIONS are words
    printf '%s\nscreenshot %s\n' "$script" "$shots/$name.png" |
        "$game" --headless --size "$size" --seed 7 $options --script - >/dev/null 2>"$shots/$name.log" ||
        { echo "screens: $name failed:" >&2; cat "$shots/$name.log" >&2; exit 1; }
}

play='tap PlayNow
seconds 1.8'
# The first level's steps: three along the top, a step off the ledge (a drop of two rows), the exit.
steps3="$play
$(printf 'move right\nsettle\n%.0s' 1 2 3)"
steps4="$steps3
move right
settle"
own='--levels tools/screens/levels.json --ads none'

shot 01-loading "" 'seconds 1.5'
shot 02-home "--scene Game" 'seconds 1.5'
shot 03-settings "--scene Game" 'tap OpenCloseSetting
seconds 0.6'
shot 04-settings-off "--scene Game" 'tap OpenCloseSetting
seconds 0.6
tap SettingSound
tap SettingMusic
seconds 0.3'
shot 05-levels "--scene Game --pref LevelPlayer=13" 'tap EventBtnPlay
seconds 1'
shot 06-board "--scene Game $own" "$play"
shot 07-glide "--scene Game --ads none" "$play
move right
frames 6"
shot 08-turn "--scene Game $own" "$play
move up
frames 5"
shot 09-drop "--scene Game --ads none" "$steps3
move right
frames 3"
shot 10-landed "--scene Game --ads none" "$steps3
move right
frames 7"
shot 11-stone-lands "--scene Game $own --pref LevelNow=4" "$play
move right
frames 42"
shot 12-crawl-in "--scene Game --ads none" "$steps4
move right
frames 14"
shot 13-gear-death "--scene Game $own --pref LevelNow=2" "$play
move right
seconds 0.8"
shot 14-win "--scene Game --ads none" "$steps4
move right
settle
seconds 2.5"
shot 15-win-x3 "--scene Game --ads scripted" "$steps4
move right
settle
seconds 2.5
ads rewarded ready
tap btnVideo
ads close
seconds 0.8"
shot 16-lose-thorn "--scene Game $own --pref LevelNow=1" "$play
move right
seconds 3"
shot 17-lose-gear "--scene Game $own --pref LevelNow=2" "$play
move right
seconds 3"
shot 18-lose-fall "--scene Game $own --pref LevelNow=3" "$play
move right
settle
move right
settle
move right
settle
move right
seconds 4"
shot 19-hint "--scene Game --ads scripted" "$play
ads rewarded ready
tap EventHintGame
ads close
seconds 1"
shot 20-shop "--scene Game --ads none" "$play
tap OpenShop
seconds 0.6"
shot 21-shop-locked "--scene Game --ads none" "$play
tap OpenShop
seconds 0.6
tap ItemShop/3
seconds 0.3"
shot 22-shop-afford "--scene Game --ads none --pref GemPlayer=500" "$play
tap OpenShop
seconds 0.6
tap ItemShop/2
seconds 0.3"
shot 23-home-skin "--scene Game --pref SkinPlayer=3 --pref Skin3=1" 'seconds 1.5'
shot 24-video "--scene Game" 'seconds 1.5
tap btnGetGem
seconds 1'
shot 25-video-done "--scene Game" 'seconds 1.5
tap btnGetGem
seconds 5.5'
shot 26-gems-fly "--scene Game" 'seconds 1.5
tap btnGetGem
seconds 5.5
tap CloseAd
seconds 0.7'
shot 27-interstitial "--scene Game" "$steps4
move right
settle
seconds 2.5"
shot 28-snake-grid "--scene SnakeGrid" 'seconds 1.5'
shot 29-snake-classic "--scene SnakeClassic" 'seconds 1.5'
shot 30-editor "--scene Editor" 'seconds 1'

# The worm in motion in every skin, one body through a turn, a climb, a fall and the crawl into the
# exit (the first level; the skin worn by the profile).
turn="$play
move up
frames 5"
climb="$play
move up
settle
move up
frames 6"
fall="$play
$(printf 'move right\nsettle\n%.0s' 1 2)
move right
frames 18"
crawl="$steps4
move right
frames 20"
n=31
for skin in 0:default:turn 1:mint:climb 2:berry:fall 3:ocean:crawl 4:tiger:turn 5:rainbow:climb \
    6:galaxy:fall 7:leopard:crawl 8:harlequin:turn 9:frost:climb; do
    IFS=: read -r index name pose <<<"$skin"
    shot "$n-mid-$pose-$name" "--scene Game --ads none --pref SkinPlayer=$index --pref Skin$index=1" "${!pose}"
    n=$((n + 1))
done

w="${size%x*}"
h="${size#*x}"
cell_h=480
cell_w=$((cell_h * w / h))
"$sheet" --labels --cols 8 "${cell_w}x${cell_h}" "$out" "$shots"/*.png >/dev/null
echo "screens: $(ls "$shots"/*.png | wc -l) shots in $shots, sheet $out"

# The body sheet (OUT-body.png): every skin, a row each, straight at the start, bent at rest, and
# mid-turn, mid-climb, mid-fall and mid-crawl on the first level.
straight="$play"
bent="$play
move up
settle"
# The step into the exit halfway in.
enter="$steps4
move right
frames 14"
body="$shots/body"
mkdir -p "$body"
for skin in 0:default 1:mint 2:berry 3:ocean 4:tiger 5:rainbow 6:galaxy 7:leopard 8:harlequin 9:frost; do
    IFS=: read -r index name <<<"$skin"
    k=1
    for pose in straight bent turn climb fall enter; do
        printf '%s\nscreenshot %s\n' "${!pose}" "$body/$index$k-$name-$pose.png" |
            "$game" --headless --size "$size" --seed 7 --scene Game --ads none --pref "SkinPlayer=$index" \
                --pref "Skin$index=1" --script - >/dev/null 2>"$body/$index$k.log" ||
            { echo "screens: $name $pose failed:" >&2; cat "$body/$index$k.log" >&2; exit 1; }
        k=$((k + 1))
    done
done
"$sheet" --labels --cols 6 "${cell_w}x${cell_h}" "${out%.png}-body.png" "$body"/*.png >/dev/null
echo "screens: body sheet ${out%.png}-body.png"
