// Front-end benchmarks: drawing a frame of many turned, clipped sprites (start-up is
// bench/start_bench).
//
// Drawing runs on SDL's software renderer into a surface (no display needed); a GPU renderer is
// faster.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui.h"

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

}  // namespace

BENCHMARK_MAIN();
