// Offscreen drawing and PNG output.
#include "platform/sdl/screenshot.h"

#include <SDL_image.h>

#include <filesystem>
#include <stdexcept>

#include "platform/sdl/scene_renderer.h"
#include "platform/ui/gui.h"

namespace platform {

SurfacePtr RenderScene(Engine& engine, int width, int height) {
    EnsureSdlLibraries();
    if (width <= 0 || height <= 0)
        throw std::runtime_error("screenshot size must be positive, not " + std::to_string(width) + "x" +
                                 std::to_string(height));
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) throw std::runtime_error(SdlError("cannot make a screenshot surface"));
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    if (!renderer) throw std::runtime_error(SdlError("cannot make a software renderer"));
    // The screen size is the window's; a screenshot at another size must not change it for the game.
    int screenW = ScreenWidth(), screenH = ScreenHeight();
    try {
        SceneRenderer scene(renderer);
        scene.Draw(engine, width, height);
        SDL_RenderPresent(renderer);
    } catch (...) {
        SDL_DestroyRenderer(renderer);
        SetScreenSize(screenW, screenH);
        throw;
    }
    SDL_DestroyRenderer(renderer);
    SetScreenSize(screenW, screenH);
    return surface;
}

void SavePng(SDL_Surface* surface, const std::string& path) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    if (IMG_SavePNG(surface, path.c_str()) != 0)
        throw std::runtime_error(SdlError("cannot write PNG " + path));
}

void SaveScreenshot(Engine& engine, const std::string& path, int width, int height) {
    SurfacePtr s = RenderScene(engine, width, height);
    SavePng(s.get(), path);
}

}  // namespace platform
