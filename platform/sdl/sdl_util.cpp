// SDL start-up and conversions.
#include "platform/sdl/sdl_util.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <stdexcept>

namespace platform {

// Turns SDL failures into exception text, starts the image and font libraries when first needed,
// and converts surfaces to one common pixel format.
std::string SdlError(const std::string& what) {
    return what + ": " + SDL_GetError();
}

void EnsureSdlLibraries() {
    static bool started = false;
    if (started) return;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        throw std::runtime_error(SdlError("SDL_image cannot start"));
    if (TTF_WasInit() == 0 && TTF_Init() != 0) throw std::runtime_error(SdlError("SDL_ttf cannot start"));
    // Set only after both libraries have started, so a call that threw is tried again by the next.
    started = true;
}

SurfacePtr ToArgb(SDL_Surface* surface) {
    if (!surface) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
}

}  // namespace platform
