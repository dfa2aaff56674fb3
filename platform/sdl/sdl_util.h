// Small helpers around SDL's C types: owning pointers, error text, one-time library start-up.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace platform {

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct SdlTextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

// "what: SDL's last error".
std::string SdlError(const std::string& what);

// Starts SDL_image (PNG) and SDL_ttf once per process; throws std::runtime_error when they fail.
// Video, audio and controllers are started by the parts that need them.
void EnsureSdlLibraries();

// Converts any surface to 32-bit ARGB (the format every drawing path here expects).
SurfacePtr ToArgb(SDL_Surface* surface);

}  // namespace platform
