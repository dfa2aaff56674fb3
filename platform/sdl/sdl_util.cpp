// SDL start-up and conversions.
#include "platform/sdl/sdl_util.h"

namespace platform {

std::string SdlError(const std::string& what) {
    return what + ": " + SDL_GetError();
}

SurfacePtr ToArgb(SDL_Surface* surface) {
    if (!surface) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
}

}  // namespace platform
