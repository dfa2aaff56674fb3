// The game played headless: the shipped levels won one after another by their hints, through the
// win screen, on the real "Game" scene, with the preference store in a folder on disk (the current
// folder, or WRIGGLE_BENCH_DIR: put it on the disk you mean, not on tmpfs). The figure is game time
// over wall time (and over the main thread's processor time, for a busy machine); every win writes
// the store several times, so a store that waits on the disk shows here, and in the count of the
// main thread's waits (voluntary context switches), which is 0 when nothing blocks it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/game/game_scene.h"
#include "app/script/script_runner.h"
#include "bench/headless_game.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui.h"
#include "rules/rules.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace {

// A fresh folder for the preference store, in WRIGGLE_BENCH_DIR or the current folder.
std::string BenchFolder() {
    const char* where = std::getenv("WRIGGLE_BENCH_DIR");
    std::string tmpl = std::string(where && *where ? where : ".") + "/wriggle-bench-XXXXXX";
    return mkdtemp(tmpl.data());
}

void BM_PlaySixtyLevelsHeadless(benchmark::State& state) {
    std::string dir = BenchFolder();
    GameSceneConfig config = bench::ShippedGame();
    int won = 0;
    double gameSeconds = 0, wallSeconds = 0, waits = 0, cpuSeconds = 0;
    for (auto _ : state) {
        bench::GameOnDisk game(dir, config);
        PrefStore& store = game.store;
        Engine& engine = game.engine;
        ScriptRunner& runner = game.runner;
        runner.RunLine("frames 2", 0);
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        auto start = std::chrono::steady_clock::now();
        double gameStart = engine.clock.time;
        for (int guard = 0; won < 60 && guard < 100000; ++guard) {
            won += bench::PlayStep(runner);
            Log::TakeLines();
        }
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        // Times the main thread gave up the processor of its own accord: waits, on the disk or a lock.
        waits += static_cast<double>(after.ru_nvcsw - before.ru_nvcsw);
        auto cpu = [](const rusage& u) {
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
        };
        cpuSeconds += cpu(after) - cpu(before);
        store.Flush();  // what was played is on the disk before the clock stops
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += engine.clock.time - gameStart;
    }
    state.counters["levels"] = won;
    state.counters["x_real_time"] = gameSeconds / wallSeconds;
    state.counters["main_thread_waits"] = waits;
    // On a busy machine the wall clock counts time others had the processor; this does not.
    state.counters["x_main_thread_cpu"] = gameSeconds / cpuSeconds;
    std::filesystem::remove_all(dir);
    if (won < 60) state.SkipWithError("the hints did not win 60 levels");
}
BENCHMARK(BM_PlaySixtyLevelsHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);

// The immediate-mode GUI pass on the game's scene with level 1 in play, which has no GUI behaviour,
// against the walk of every shown object and component that finding them takes.
void BM_GuiPassOnTheGameScene(benchmark::State& state) {
    std::string dir = BenchFolder();
    GameSceneConfig config = bench::ShippedGame();
    bench::GameOnDisk game(dir, config);
    Engine& engine = game.engine;
    ScriptRunner& runner = game.runner;
    for (const char* line : {"frames 2", "tap PlayNow", "seconds 2", "settle"}) runner.RunLine(line, 0);
    Gui gui;
    size_t found = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            RunGui(engine, gui);
        } else {
            ForEachShownInDrawOrder(engine, [&](GameObject& o) {
                for (auto& c : o.Components()) found += dynamic_cast<GuiBehaviour*>(c.get()) != nullptr;
            });
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(state.range(0) == 0 ? "the GUI pass" : "a walk of the shown objects for GUI behaviours");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GuiPassOnTheGameScene)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
