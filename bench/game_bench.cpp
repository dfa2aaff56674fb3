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

class FrameHost : public ScriptHost {
  public:
    explicit FrameHost(Engine& e) : engine_(e) {}
    void StepFrame() override { engine_.Step(ScriptRunner::kFrame); }
    bool Screenshot(const std::string&, std::string* error) override {
        *error = "no screenshots here";
        return false;
    }

  private:
    Engine& engine_;
};

std::string_view MoveWord(int hintCode) {
    for (const auto& m : rules::kMoveNames)
        if (m.hintCode == hintCode) return m.word;
    return "right";
}

// A fresh folder for the preference store, in WRIGGLE_BENCH_DIR or the current folder.
std::string BenchFolder() {
    const char* where = std::getenv("WRIGGLE_BENCH_DIR");
    std::string tmpl = std::string(where && *where ? where : ".") + "/wriggle-bench-XXXXXX";
    return mkdtemp(tmpl.data());
}

// The shipped game's settings and levels, with the log kept quiet.
GameSceneConfig ShippedGame() {
    Log::SetEcho(false);
    SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    GameSceneConfig config;
    config.settings.Load(std::string(WRIGGLE_ASSETS_DIR) + "/settings.json");
    std::string error;
    config.levelText = ReadTextFile(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json", &error).value_or("");
    return config;
}

// The "Game" scene, its store in a folder, and the scripted runner that plays it frame by frame.
struct GameOnDisk {
    GameOnDisk(const std::string& dir, const GameSceneConfig& config)
        : store(dir + "/prefs.json"), scope(Services{.prefs = &store}), host(engine) {
        RegisterGameScene(engine, config);
        engine.LoadScene("Game");
    }
    PrefStore store;
    ServiceScope scope;
    Engine engine;
    FrameHost host;
    std::ostringstream out, err;
    ScriptRunner runner{engine, host, out, err, nullptr};
};

void BM_PlaySixtyLevelsHeadless(benchmark::State& state) {
    std::string dir = BenchFolder();
    GameSceneConfig config = ShippedGame();
    int won = 0;
    double gameSeconds = 0, wallSeconds = 0, waits = 0, cpuSeconds = 0;
    for (auto _ : state) {
        GameOnDisk game(dir, config);
        PrefStore& store = game.store;
        Engine& engine = game.engine;
        ScriptRunner& runner = game.runner;
        runner.RunLine("frames 2", 0);
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        auto start = std::chrono::steady_clock::now();
        double gameStart = engine.clock.time;
        for (int guard = 0; won < 60 && guard < 100000; ++guard) {
            MapManager& map = *MapManager::instance;
            std::string panel =
                UiManager::instance->ShownPanel() ? UiManager::instance->ShownPanel()->name : "";
            if (panel == "panelGamePlay" && map.isGamePlay && ScriptRunner::Settled()) {
                for (auto& step : map.CurrentMap()->hints) {
                    if (!map.isGamePlay) break;
                    runner.RunLine("move " + std::string(MoveWord(step.d)), 0);
                    runner.RunLine("settle", 0);
                }
                runner.RunLine("seconds 2.5", 0);
                won += UiManager::instance->ShownPanel() &&
                       UiManager::instance->ShownPanel()->name == "panelWin";
            } else if (runner.FindShown("EventNoThankProcessSkin")) {
                runner.RunLine("tap EventNoThankProcessSkin", 0);  // a skin offer: declined
            } else if (runner.FindShown("btnNextLevel")) {
                runner.RunLine("tap btnNextLevel", 0);
                runner.RunLine("seconds 2", 0);
            } else {
                runner.RunLine("frames 10", 0);
            }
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
    GameSceneConfig config = ShippedGame();
    GameOnDisk game(dir, config);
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
