#!/usr/bin/env bash
# Plants one-line faults in the board rules and the solver, one at a time, and checks that the
# game and solver tests catch each of them. Not part of the test command: it rebuilds once per
# fault (minutes).
#
#   tests/plant_faults.sh [BUILD_DIR]     # default build/release; run from the repository root
#
# Each fault is a file and a Perl substitution. A fault whose text is no longer found is reported
# as "not planted" (the code moved: update the line here). The file is restored after each run.
set -u
build=${1:-build/release}
[ -d "$build" ] || { echo "no build folder $build (configure and build first)"; exit 2; }

faults=(
  "board/worm_manager.cpp|s/ShowWinLoseGame\(true, 2\)/ShowWinLoseGame(true, 0.5f)/|win screen after 0.5 s"
  "board/worm_manager.cpp|s/ShowWinLoseGame\(false, 2\)/ShowWinLoseGame(false, 0.5f)/|lose screen after 0.5 s"
  "board/worm_manager.cpp|s/ShowWinLoseGame\(false, timeMove\)/ShowWinLoseGame(false, 0)/|drop-out lose screen at once"
  "rules/rules.h|s/'D', 2, -90,/'D', 2, 90,/|hint code 2 turned the wrong way"
  "levels/map_manager.cpp|s/if \(std::optional<rules::Move> move = (.*)\)\n\s*quaternionHint = \{0, 0, rules::MarkerAngle\(\*move\)\};/{ std::optional<rules::Move> move = \1; quaternionHint = {0, 0, move ? rules::MarkerAngle(*move) : 0}; }/|unknown hint code resets the turn"
  "rules/board.cpp|s/b.ThingsAt\(target \+ d\) & kBlocksPush/b.ThingsAt(target + d) \& kBlocksPush \& ~kStone/|a stone pushed into another stone"
  "board/worm_manager.cpp|s/(case StateWorm::Idle: \{)/\1 a->SetTrigger(\"Head\");/|\"Head\" fired next to an apple"
  "levels/map_manager.cpp|s/if \(worm && worm->listDistanceDown\) board.support = \*worm->listDistanceDown;//|support list cleared at each level"
  "board/stone.cpp|s/if \(isFallOut\) self->engine\(\).Destroy\(self\);//|fallen-out stone never destroyed"
  "rules/board.cpp|s/\(b.ThingsAt\(Below\(c, 1\)\) & kRestsAtExit\)/(b.ThingsAt(Below(c, 1)) \& kRestsAtExit \& ~kApple)/|exit rule ignores a segment on an apple"
  "rules/board.cpp|s/Below\(s.cell, kScanDepth\)/Below(s.cell, kScanDepth - 1)/|stone fall-out depth 11"
  "rules/board.cpp|s/e.drop = kScanDepth;/e.drop = kScanDepth - 1;/|worm fall-out depth 11"
  "rules/board.cpp|s/b.FreeCellsBelow\(c, kHoldsWorm\)/b.FreeCellsBelow(c, kHoldsWorm \& ~kApple)/|apples hold no worm"
  "board/worm_manager.cpp|s/!map->isGamePlay \\x7c\\x7c !IsBoardInFront\(\)\) return;/!map->isGamePlay) return;/|keys and swipes steer a covered board"
  # Swipes have no guard of their own: RequestMove's, planted away above, refuses them too. What
  # they can still get wrong is the cover test itself, which this one breaks for keys and swipes.
  "board/worm_manager.cpp|s/return hit == nullptr;/return true;/|a cover over the board's middle not seen"
  "levels/map_manager.cpp|s/InfoPlayer::Key\(\"StartLevel\", index\)/InfoPlayer::Key(\"StartLevel\", InfoPlayer::LevelNow)/|start key of the raw level index"
  "levels/map_manager.cpp|s/if \(index == 0\) isHint = true;/if (InfoPlayer::LevelNow == 0) isHint = true;/|first-level hints by the raw level index"
  "app/game/layout/win.cpp|s/\[win\] \{ win->EventHomeWin\(\); \}/[] { UiManager::instance->EventHome(); }/|last level's home button pays nothing"
  "screens/panel_home.cpp|s/if \(GameObject\* lock = lockPlay.get\(\)\) lock->SetActive\(true\);//|Play's crawl leaves the other controls live"
  "tools/solver/src/compact_engine.cpp|s/(if \(free == 0\) continue;\n\s*)w.layoutChanged = true;\n/\$1/|a falling stone keeps its parent's layout"
  "tools/solver/src/compact_engine.cpp|s/(w.stones\[static_cast<std::size_t>\(i\)\] = beyond;\n\s*)w.layoutChanged = true;\n/\$1/|a pushed stone keeps its parent's layout"
  "tools/solver/src/search.cpp|s/store.BeginGrowth\(keys - std::min\(store.Size\(\), keys\), true\)/(store.Reserve(keys - std::min(store.Size(), keys), true), false)/|the set grows into the room for the cap in one step"
  "tools/solver/src/search.cpp|s/set->BeginGrowth\(8 \* State::kBatch\)/(set->Reserve(8 * State::kBatch), false)/|a set doubles in one step"
)

caught=0 missed=0 unplanted=0
for f in "${faults[@]}"; do
  IFS='|' read -r file expr what <<<"$f"
  cp "$file" "$file.unplanted"
  perl -0pi -e "$expr" "$file"
  if cmp -s "$file" "$file.unplanted"; then
    echo "not planted: $what ($file)"; unplanted=$((unplanted + 1))
    mv "$file.unplanted" "$file"; touch "$file"; continue
  fi
  if ! cmake --build "$build" -j 4 --target game_tests solver_test >/tmp/plant_faults.log 2>&1; then
    echo "caught by the compiler: $what"; caught=$((caught + 1))
  elif ! { "$build/tests/game_tests" --gtest_brief=1 >/tmp/plant_faults.log 2>&1 &&
           "$build/tools/solver/solver_test" --gtest_brief=1 >>/tmp/plant_faults.log 2>&1; }; then
    echo "caught: $what -- $(grep -m3 '^\[  FAILED  \]' /tmp/plant_faults.log | sed 's/\[  FAILED  \] //' | tr '\n' ' ')"
    caught=$((caught + 1))
  else
    echo "MISSED: $what"; missed=$((missed + 1))
  fi
  mv "$file.unplanted" "$file"
  touch "$file"  # newer than the objects built with the fault, so the next build drops it
done
cmake --build "$build" -j 4 --target game_tests solver_test >/dev/null 2>&1
echo "$caught caught, $missed missed, $unplanted not planted"
[ "$missed" -eq 0 ] && [ "$unplanted" -eq 0 ]
