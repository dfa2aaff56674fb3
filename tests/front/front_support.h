// Helpers for the front-end tests: a software renderer over a surface to draw scenes into, and
// pixel probes in canvas units. Every test runs with SDL's offscreen video and dummy audio
// drivers, so no display or sound card is needed.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/sdl_util.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui.h"

namespace front_test {

// The fixtures folder (tests/front/fixtures).
std::string Fixtures();

// A drawing target of a given pixel size, as a window of that size would be.
class Canvas {
  public:
    Canvas(int width, int height,
           platform::SceneRenderer::QuadPath path = platform::SceneRenderer::QuadPath::Auto);
    ~Canvas();
    void Draw(platform::Engine& engine);
    SDL_Color Pixel(int x, int y) const;
    // The pixel under a canvas point (origin at the centre, y up).
    SDL_Color At(platform::Vec2 canvasPoint) const;
    platform::SceneRenderer& Scene() { return *scene_; }
    SDL_Surface* Surface() const { return surface_.get(); }

  private:
    platform::SurfacePtr surface_;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<platform::SceneRenderer> scene_;
};

// A texture's pixels (ARGB8888, row by row), copied 1:1 with no blending through a target texture.
std::vector<uint32_t> TexturePixels(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height);

// True when the pixel is within `tolerance` of the colour on every channel.
bool Near(SDL_Color pixel, platform::Color expected, int tolerance = 24);
std::string Describe(SDL_Color c);

// A window on the offscreen driver with the software renderer.
platform::WindowOptions TestWindow(int width, int height);

// Runs a program with these arguments; its exit status, or -1 when it did not exit.
int RunProgram(std::string exe, const std::vector<std::string>& args);

// A sprite of one flat colour made at run time.
platform::Sprite Flat(uint32_t rgb, int size = 8);

}  // namespace front_test
