// Front-end benchmarks: drawing a frame of many turned, clipped sprites, and the time from process
// start to the first frame presented by wriggle against a minimal SDL program.
//
// Drawing runs on SDL's software renderer into a surface (no display needed); a GPU renderer is
// faster. Start-up runs the real executables on the display if there is one, else on SDL's
// offscreen driver.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui.h"

extern char** environ;

using namespace platform;

namespace {

// 2,000 sprites in 20 masked panels, each turned and the panels' edges cutting through them.
void BuildSprites(Engine& e, bool turned) {
    const char* art[] = {"art/board/apple.svg", "art/board/gear.svg", "art/board/stone.svg",
                         "art/ui/gem.svg"};
    int n = 0;
    for (int p = 0; p < 20; ++p) {
        auto* panel = e.CreateObject("panel");
        panel->SetLocalPosition(Vec2{-270.0f + 540.0f * (p % 2), 855.0f - 190.0f * (p / 2)});
        panel->size = {520, 170};
        panel->AddComponent<RectMask>();
        for (int i = 0; i < 100; ++i, ++n) {
            auto* o = e.CreateObject("sprite", panel);
            o->SetLocalPosition(Vec2{-275.0f + 55.0f * (i % 11), -80.0f + 40.0f * (i / 11) * 0.5f});
            o->size = {64, 64};
            if (turned) o->SetLocalRotationZ(static_cast<float>((n * 37) % 360));
            o->AddComponent<Image>()->sprite = SpriteCache::Load(art[n % 4]);
        }
    }
}

struct Target {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    Target(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~Target() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

void BM_Draw2000Sprites(benchmark::State& state) {
    SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    Log::SetEcho(false);
    bool turned = state.range(0) != 0;
    auto path = static_cast<SceneRenderer::QuadPath>(state.range(1));
    Engine e;
    BuildSprites(e, turned);
    Target t(720, 1280);
    {
        SceneRenderer scene(t.renderer);
        scene.SetQuadPath(path);
        scene.Draw(e, 720, 1280);  // rasterises the art once
        for (auto _ : state) {
            scene.Draw(e, 720, 1280);
            SDL_RenderPresent(t.renderer);
        }
        state.counters["images"] = scene.Stats().images;
    }
    state.SetLabel(std::string(turned ? "turned" : "upright") +
                   (path == SceneRenderer::QuadPath::Copy ? ", copy" : ", geometry") +
                   ", software renderer 720x1280");
}
BENCHMARK(BM_Draw2000Sprites)
    ->ArgsProduct({{1, 0},
                   {static_cast<int>(SceneRenderer::QuadPath::Copy),
                    static_cast<int>(SceneRenderer::QuadPath::Geometry)}})
    ->Unit(benchmark::kMillisecond);

// The same frame in a window with the renderer SDL picks (OpenGL where there is one; on the
// offscreen driver that is EGL on the machine's GL, often a software rasteriser itself).
void BM_Draw2000SpritesInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    Log::SetEcho(false);
    WindowOptions wo;
    wo.vsync = false;
    wo.fitToDisplay = false;
    Window window(wo);
    Engine e;
    BuildSprites(e, true);
    window.DrawFrame(e);
    for (auto _ : state) {
        window.Scene().Invalidate();  // the whole frame each time, as if everything moved
        window.DrawFrame(e);
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(window.RendererHandle(), &info);
    state.SetLabel(std::string("turned, renderer ") + info.name + " " + std::to_string(window.OutputWidth()) +
                   "x" + std::to_string(window.OutputHeight()));
}
// The CPU column is the whole process's: an accelerated renderer on a software rasteriser draws on
// threads of its own.
BENCHMARK(BM_Draw2000SpritesInAWindow)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- start-up

double RunSeconds(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The programs' log lines would bury the results.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

void UseADisplay() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

std::vector<std::string> WriggleOneFrame() {
    static std::string data = (std::filesystem::temp_directory_path() / "wriggle-bench-data").string();
    return {WRIGGLE_EXE, "--frames", "1", "--data-dir", data};
}

// Each iteration: the minimal program, then wriggle; the time is wriggle's, the ratio of the two
// is reported beside it.
void BM_StartToFirstFrame(benchmark::State& state) {
    UseADisplay();
    double minimal = 0, wriggle = 0;
    for (auto _ : state) {
        double m = RunSeconds({MIN_SDL_EXE});
        double w = RunSeconds(WriggleOneFrame());
        if (m < 0 || w < 0) {
            state.SkipWithError("a program failed to run (no display and no offscreen driver?)");
            return;
        }
        minimal += m;
        wriggle += w;
        state.SetIterationTime(w);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["minimal_ms"] = 1000 * minimal / n;
    state.counters["wriggle_ms"] = 1000 * wriggle / n;
    state.counters["ratio"] = wriggle / minimal;
    state.SetLabel(std::string("video driver ") +
                   (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default"));
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
