// SDL start-up and conversions.
#include "platform/sdl/sdl_util.h"

namespace platform {

// SDL keeps one error text per thread, so call this on the failing thread before another SDL call
// replaces it.
std::string SdlError(const std::string& what) {
    return what + ": " + SDL_GetError();
}

SurfacePtr ToArgb(SDL_Surface* surface) {
    if (!surface) return nullptr;
    // Makes a new surface; the caller still owns the one passed in.
    return SurfacePtr(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
}

bool EveryPixelOpaque(const SDL_Surface* surface) {
    if (!surface || surface->format->BytesPerPixel != 4 || surface->format->Amask == 0) return false;
    const uint32_t mask = surface->format->Amask;
    for (int y = 0; y < surface->h; ++y) {
        // Rows are pitch bytes apart, which can exceed w * 4.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            static_cast<ptrdiff_t>(y) * surface->pitch);
        // With mask 0xFF000000, pixel 0x80FFFFFF leaves 0x80000000, so the answer is false.
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] & mask) != mask) return false;
    }
    return true;
}

}  // namespace platform
