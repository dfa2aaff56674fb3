// Offscreen drawing and PNG output.
#include "platform/sdl/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/ui/gui.h"

namespace platform {

namespace {

// A window has no alpha: what it shows of a translucent picture is the picture blended over what
// lies under it. The software renderer blends colours the same way but also keeps a destination
// alpha that drifts below opaque under every translucent layer, so a PNG of the surface would let
// whatever it is viewed on show through. The colours are already final; only alpha is reset.
void MakeOpaque(SDL_Surface* s) {
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) row[x] |= 0xFF000000u;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

}  // namespace

SurfacePtr RenderScene(Engine& engine, int width, int height) {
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
    MakeOpaque(surface.get());
    return surface;
}

namespace {

// An SDL stream that appends to a string: the PNG is made in memory, and the file written after,
// so that every error of the write is seen (a full device included).
SDL_RWops* StringStream(std::string* out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->hidden.unknown.data1 = out;
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* ctx) {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

}  // namespace

void SavePng(SDL_Surface* surface, const std::string& path) {
    // The folder must exist: a mistyped path makes no folders (as root, anywhere).
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(p.parent_path(), ec))
            throw std::runtime_error("cannot write PNG " + path + ": the folder " + p.parent_path().string() +
                                     " does not exist");
    }
    std::string png;
    SDL_RWops* rw = StringStream(&png);
    if (!rw || Img().SavePNG_RW(surface, rw, 1) != 0)
        throw std::runtime_error(SdlError("cannot make PNG " + path));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write PNG " + path + ": " + std::strerror(errno));
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = std::fflush(f) == 0 && ok;
    int e = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write PNG " + path + ": " + std::strerror(e ? e : errno));
}

void SaveScreenshot(Engine& engine, const std::string& path, int width, int height) {
    SurfacePtr s = RenderScene(engine, width, height);
    SavePng(s.get(), path);
}

}  // namespace platform
