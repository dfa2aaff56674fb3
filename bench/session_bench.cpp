// Memory over a long session: the game played headless in one process, the shipped levels won one
// after another by their hints through the real "Game" scene (the win screen's Next, and after the
// last level the first one again, as the level select chooses it), until the board has been built
// N times. It reports the resident set after the first level, its peak and at the end, so that a
// leak or a cache without bound shows as growth; and after level 1 in the second and the last
// round (the first round fills what is kept per level and the bounded records), with the objects
// the engine holds then (the same board: the same count), and its pending calls and timed routines
// at the end against after the first level.
//
//   ./build/release/bench/session_bench   (docs/performance.md)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game/game_scene.h"
#include "app/script/script_runner.h"
#include "bench/headless_game.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace {

// The resident set now, in MiB (/proc/self/statm).
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

size_t CountObjects(const GameObject& o) {
    size_t n = 1;
    for (auto& c : o.Children()) n += CountObjects(*c);
    return n;
}

size_t CountObjects(const Engine& e) {
    size_t n = 0;
    for (auto& r : e.Roots()) n += CountObjects(*r);
    return n;
}

void BM_ResidentOverLevelBuilds(benchmark::State& state) {
    const int builds = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "wriggle-session-XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data());
    GameSceneConfig config = bench::ShippedGame();
    double first = 0, peak = 0, end = 0;
    size_t objectsFirst = 0, objectsEnd = 0, callsFirst = 0, callsEnd = 0, routinesFirst = 0, routinesEnd = 0;
    int won = 0, built = 0, rounds = 0;
    double secondRound = 0, lastRound = 0;
    size_t objectsLastRound = 0;
    for (auto _ : state) {
        bench::GameOnDisk game(dir, config);
        Engine& engine = game.engine;
        ScriptRunner& runner = game.runner;
        std::ostringstream &out = game.out, &err = game.err;
        runner.RunLine("frames 2", 0);
        MapManager& map = *MapManager::instance;
        for (int guard = 0; won < builds && guard < 1000000; ++guard) {
            int playing = map.CurrentMapIndex();
            bool win = bench::PlayStep(runner);
            Log::TakeLines();
            out.str({});
            err.str({});
            if (!win) continue;
            ++won;
            double now = ResidentMiB();
            peak = std::max(peak, now);
            if (won == 1) {
                first = now;
                objectsFirst = CountObjects(engine);
                callsFirst = engine.PendingCallCount();
                routinesFirst = engine.RoutineCount();
            }
            if (playing == 0) {  // the same board each time round: the same count, unless something is kept
                lastRound = now;
                objectsLastRound = CountObjects(engine);
                if (++rounds == 2) secondRound = now;
            }
            if (playing + 1 >= map.allLevel) {
                // The last level: the first one again, as its button on the level select chooses it.
                runner.RunLine("seconds 1", 0);
                InfoPlayer::LevelNow = 0;
                map.CreateFromData();
                UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
            }
        }
        runner.RunLine("seconds 2.5", 0);  // the last win's screen
        game.store.Flush();
        end = ResidentMiB();
        built = map.BuildCount();
        objectsEnd = CountObjects(engine);
        callsEnd = engine.PendingCallCount();
        routinesEnd = engine.RoutineCount();
    }
    std::filesystem::remove_all(dir);
    state.counters["builds"] = built;
    state.counters["won"] = won;
    state.counters["rss_level1_MiB"] = first;
    state.counters["rss_peak_MiB"] = std::max(peak, end);
    state.counters["rss_end_MiB"] = end;
    state.counters["growth_MiB"] = end - first;
    state.counters["rounds"] = rounds;
    state.counters["rss_level1_round2_MiB"] = secondRound;
    state.counters["rss_level1_last_round_MiB"] = lastRound;
    state.counters["objects_level1_last_round"] = static_cast<double>(objectsLastRound);
    state.counters["objects_level1"] = static_cast<double>(objectsFirst);
    state.counters["objects_end"] = static_cast<double>(objectsEnd);
    state.counters["calls_level1"] = static_cast<double>(callsFirst);
    state.counters["calls_end"] = static_cast<double>(callsEnd);
    state.counters["routines_level1"] = static_cast<double>(routinesFirst);
    state.counters["routines_end"] = static_cast<double>(routinesEnd);
    if (built != builds || won != builds) state.SkipWithError("the hints did not win every level built");
}
BENCHMARK(BM_ResidentOverLevelBuilds)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
