// Draws the scene as it stands after Engine::Step: the top-down cameras' tiles over the whole
// window, then the letterboxed canvas (images and texts in drawing order, clipped by masks, with
// press feedback), then the immediate-mode GUI labels.
#pragma once

#include <SDL.h>

#include <set>
#include <string>

#include "platform/core/engine.h"
#include "platform/sdl/canvas_view.h"
#include "platform/sdl/sprite_textures.h"
#include "platform/sdl/text_cache.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui.h"

namespace platform {

struct RenderStats {
    int images = 0;  // images drawn (a culled or empty one is not counted)
    int texts = 0;
    int tiles = 0;
    int labels = 0;
    int errors = 0;  // sprites or texts that could not be drawn (each logged once)
};

class SceneRenderer {
  public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    Color barColor = Color::Hex(0x2B2340);     // the letterbox around the canvas
    Color canvasColor = Color::Hex(0x8ED1FC);  // under the canvas's own pictures

    // How rectangles are drawn: SDL_RenderGeometry (batched, fast on a GPU) or SDL_RenderCopyExF
    // (filtered when turned, on the software renderer too). Auto: copies on the software
    // renderer, geometry elsewhere. Radial fills and untextured shapes always use geometry.
    enum class QuadPath { Auto, Geometry, Copy };
    void SetQuadPath(QuadPath path);
    QuadPath GetQuadPath() const { return quadPath_; }

    // Draws into the renderer's current target, taken to be width x height pixels. Sets the
    // screen size (platform::ScreenWidth) and runs the GUI step.
    void Draw(Engine& engine, int width, int height);

    const CanvasView& View() const { return view_; }
    const Gui& LastGui() const { return gui_; }
    const RenderStats& Stats() const { return stats_; }
    SpriteTextures& Sprites() { return sprites_; }
    TextCache& Texts() { return texts_; }
    SDL_Renderer* Handle() const { return renderer_; }

  private:
    struct Clip {
        bool on = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels
    };
    void Walk(GameObject& o, const Affine2& press, const Clip& clip);
    void DrawImage(GameObject& o, Image& img, const Affine2& m);
    void DrawText(GameObject& o, Text& txt, const Affine2& m);
    void DrawCameras(Engine& engine);
    void DrawLabels();
    bool UseClip(const Clip& c);  // false when nothing is left visible
    void Quad(SDL_Texture* tex, const Affine2& m, float x0, float y0, float x1, float y1, float u0, float v0,
              float u1, float v1, SDL_Color color);
    void RadialFan(SDL_Texture* tex, const Affine2& m, float x0, float y0, float x1, float y1, float amount,
                   bool clockwise, SDL_Color color);
    void ReportOnce(uint64_t key, const std::string& message);

    SDL_Renderer* renderer_;
    SpriteTextures sprites_;
    TextCache texts_;
    CanvasView view_;
    Clip canvasClip_;
    Gui gui_;
    RenderStats stats_;
    QuadPath quadPath_ = QuadPath::Auto;
    bool software_ = false;
    bool copyRects_ = false;
    std::set<uint64_t> reported_;
    std::set<std::string> reportedText_;
};

// An SDL colour from an engine colour, each channel clamped to 0..1.
SDL_Color ToSdlColor(Color c);

}  // namespace platform
