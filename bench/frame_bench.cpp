// The real gameplay scene in a window: level 1 of the shipped set in play, the worm moved right and
// left by the same taps a player makes, every frame stepped, drawn and shown as the game's loop
// does. Per frame it reports the main thread's processor time and the whole process's (an
// accelerated renderer on a software rasteriser draws on threads of its own), median and p99, and
// the wall time, against a bare frame (clear and present) with the same renderer. Needs a display,
// else SDL's offscreen driver is used. Variants: 0 draws frames as the game does (only what
// changed), 1 paints every frame whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/game/game_scene.h"
#include "app/script/script_runner.h"
#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/sdl/window.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"

using namespace platform;

namespace {

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

class WindowHost : public ScriptHost {
  public:
    WindowHost(Engine& e, Window& w, bool whole) : engine_(e), window_(w), whole_(whole) {}
    void StepFrame() override {
        double thread = Seconds(CLOCK_THREAD_CPUTIME_ID), process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        double wall = Seconds(CLOCK_MONOTONIC);
        window_.PumpEvents(engine_);
        engine_.Step(ScriptRunner::kFrame);
        if (whole_) window_.Scene().Invalidate();
        window_.DrawFrame(engine_);
        mainThread.push_back(Seconds(CLOCK_THREAD_CPUTIME_ID) - thread);
        wholeProcess.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - process);
        wallTime.push_back(Seconds(CLOCK_MONOTONIC) - wall);
    }
    bool Screenshot(const std::string&, std::string* error) override {
        *error = "no screenshots here";
        return false;
    }
    std::vector<double> mainThread, wholeProcess, wallTime;

  private:
    Engine& engine_;
    Window& window_;
    bool whole_;
};

// A level whose worm has 30 segments, folded in three rows on the ground, with room for its head
// to go six cells right along the top row.
std::string LongWormLevel() {
    std::string bricks;
    auto add = [&](int x, int y, int id) {
        bricks += (bricks.empty() ? "" : ",") + std::string("{\"x\":") + std::to_string(x) +
                  ",\"y\":" + std::to_string(y) + ",\"id\":" + std::to_string(id) + "}";
    };
    for (int x = 0; x < 14; ++x) add(x, 0, 1);
    add(6, 3, 5);                                // the head
    for (int x = 5; x >= 1; --x) add(x, 3, 6);   // the body from the neck: the top row leftwards,
    for (int x = 1; x <= 12; ++x) add(x, 2, 6);  // the middle one rightwards,
    for (int x = 12; x >= 1; --x) add(x, 1, 6);  // the bottom one leftwards
    return "[{\"id\":1,\"width\":14,\"height\":6,\"bricks\":[" + bricks + "],\"hints\":[]}]";
}

void BM_GameplayFrameInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Log::SetEcho(false);
    SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    std::string tmpl = (std::filesystem::temp_directory_path() / "wriggle-frame-XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data());
    GameSceneConfig config;
    config.settings.Load(std::string(WRIGGLE_ASSETS_DIR) + "/settings.json");
    std::string error;
    const bool longWorm = state.range(1) != 0;
    config.levelText =
        longWorm ? LongWormLevel()
                 : ReadTextFile(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json", &error).value_or("");
    PrefStore store(dir + "/prefs.json");
    ServiceScope scope(Services{.prefs = &store});
    WindowOptions wo;
    wo.fitToDisplay = false;
    Window window(wo);
    Engine engine;
    RegisterGameScene(engine, config);
    engine.LoadScene("Game");
    WindowHost host(engine, window, state.range(0) != 0);
    std::ostringstream out, err;
    ScriptRunner runner(engine, host, out, err, nullptr);
    runner.RunLine("frames 30", 0);
    host.mainThread.clear(), host.wholeProcess.clear(), host.wallTime.clear();
    if (longWorm) runner.RunLine("tap PlayNow", 0), runner.RunLine("seconds 2", 0);
    host.mainThread.clear(), host.wholeProcess.clear(), host.wallTime.clear();
    for (auto _ : state) {
        if (longWorm) {
            // Three moves right along the top row, each settled, and back by undo.
            for (const char* line : {"move right", "settle", "move right", "settle", "move right", "settle",
                                     "undo", "frames 10", "undo", "frames 10", "undo", "frames 10"})
                runner.RunLine(line, 0);
        } else {
            // A move each way and the board at rest between them; the worm on level 1 can go both.
            for (const char* line : {"move right", "settle", "frames 30", "move left", "settle", "frames 30"})
                runner.RunLine(line, 0);
        }
        Log::TakeLines();
    }
    state.counters["frames"] = static_cast<double>(host.mainThread.size());
    state.counters["main_ms_median"] = 1000 * Percentile(host.mainThread, 0.5);
    state.counters["main_ms_p99"] = 1000 * Percentile(host.mainThread, 0.99);
    state.counters["process_ms_median"] = 1000 * Percentile(host.wholeProcess, 0.5);
    state.counters["process_ms_p99"] = 1000 * Percentile(host.wholeProcess, 0.99);
    state.counters["wall_ms_median"] = 1000 * Percentile(host.wallTime, 0.5);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(window.RendererHandle(), &info);
    state.SetLabel(std::string(state.range(0) ? "every frame whole" : "as the game draws") +
                   (longWorm ? ", a 30-segment worm moving" : ", level 1") + ", renderer " + info.name + " " +
                   std::to_string(window.OutputWidth()) + "x" + std::to_string(window.OutputHeight()));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GameplayFrameInAWindow)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The reference: a bare frame (clear and present) with the same window's renderer.
void BM_BareFrameInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Log::SetEcho(false);
    WindowOptions wo;
    wo.fitToDisplay = false;
    Window window(wo);
    SDL_Renderer* r = window.RendererHandle();
    std::vector<double> process, wall;
    for (auto _ : state) {
        double p = Seconds(CLOCK_PROCESS_CPUTIME_ID), w = Seconds(CLOCK_MONOTONIC);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(r, 0x2B, 0x23, 0x40, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        process.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - p);
        wall.push_back(Seconds(CLOCK_MONOTONIC) - w);
    }
    state.counters["process_ms_median"] = 1000 * Percentile(process, 0.5);
    state.counters["process_ms_p99"] = 1000 * Percentile(process, 0.99);
    state.counters["wall_ms_median"] = 1000 * Percentile(wall, 0.5);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(r, &info);
    state.SetLabel(std::string("renderer ") + info.name);
}
BENCHMARK(BM_BareFrameInAWindow)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
