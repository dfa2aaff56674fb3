// Small helpers around SDL's C types: owning pointers, error text, one-time library start-up.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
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

// Starts loading SDL_image and SDL_ttf (sdl_libraries.h) on another thread, once per process
// (nothing in the browser, which links them), so that their first use finds them loaded; joined
// at exit. Video, audio and controllers are started by the parts that need them.
void EnsureSdlLibraries();

// On X11, why the accelerated renderer can only be a software rasteriser, asked of the X server
// without loading an OpenGL driver (which takes most of a start-up): a server that offers none of
// DRI3, DRI2 and NVIDIA's GLX gives its clients no direct rendering, and Mesa's GLX then rasterises
// in software (llvmpipe). "" when the server offers one of them, on other video drivers, or when
// the question cannot be asked: then only a context says what it runs on.
std::string NoDirectRendering(SDL_Window* window);

// Waiting on the window's display connection itself, without SDL's pumps (each a handful of
// system calls: the connection, the joystick watches). On X11: the connection's descriptor, and
// whether Xlib holds events it has read but not handed on. Unusable on other video drivers.
class DisplayWait {
  public:
    explicit DisplayWait(SDL_Window* window);
    bool Usable() const { return fd_ >= 0; }
    // Up to ms for the display to send something; true when it has (an event may be waiting).
    bool Wait(int ms) const;
    // Whether the display has sent something not handled yet (in Xlib's queue or on the
    // connection), without waiting.
    bool Pending() const { return Wait(0); }

  private:
    [[maybe_unused]] void* display_ = nullptr;  // unused where the display is not X11
    int fd_ = -1;
    [[maybe_unused]] int (*queued_)(void*, int) = nullptr;  // XEventsQueued
};

// Frees the entries of a cache (a map whose values have lastUsed and bytes) used longest ago, never
// one used at `now`, until its bytes are within the budget.
template <class Map>
void TrimLeastRecentlyUsed(Map& entries, size_t& bytes, size_t budget, uint64_t now) {
    while (bytes > budget) {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->second.lastUsed < now &&
                (oldest == entries.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == entries.end()) return;
        bytes -= oldest->second.bytes;
        entries.erase(oldest);
    }
}

// Converts any surface to 32-bit ARGB (the format every drawing path here expects).
SurfacePtr ToArgb(SDL_Surface* surface);

// True when every pixel of a 32-bit surface with an alpha channel is opaque (false for other
// formats: not looked at).
bool EveryPixelOpaque(const SDL_Surface* surface);

// A texture's user data: the serial a SceneRenderer gives it (its address may be taken by another
// texture later) above the lowest bit, which marks a texture whose every pixel is opaque, as the
// one who made it tells.
inline uintptr_t TextureSerial(SDL_Texture* t) {
    return reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(t)) >> 1;
}
inline bool TextureOpaque(SDL_Texture* t) {
    return (reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(t)) & 1) != 0;
}
inline void SetTextureSerial(SDL_Texture* t, uintptr_t serial) {
    SDL_SetTextureUserData(t, reinterpret_cast<void*>(serial << 1 | (TextureOpaque(t) ? 1 : 0)));
}
inline void MarkTextureOpaque(SDL_Texture* t) {
    SDL_SetTextureUserData(
        t, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(t)) | 1));
}

}  // namespace platform
