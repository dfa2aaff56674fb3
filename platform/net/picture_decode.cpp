// Decoding a picture from outside, by SDL_image, after its header has been checked.
#include <SDL.h>

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/net/picture.h"
#include "platform/sdl/sdl_libraries.h"

namespace platform {

namespace {
// Lets the early returns in DecodePicture release whatever surfaces they hold.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

}  // namespace

std::optional<DecodedPicture> DecodePicture(std::string_view bytes, const PictureLimits& limits,
                                            std::string* error) {
    auto size = ReadPictureSize(bytes, error);
    if (!size) return std::nullopt;
    if (auto wrong = CheckPictureSize(*size, limits)) {
        *error = *wrong;
        return std::nullopt;
    }
    const ImageLibrary* img = nullptr;
    // An exception from loading the library becomes an ordinary error here, so the caller has one
    // kind of failure to handle.
    try {
        img = &Img();
    } catch (const std::exception& e) {
        *error = std::string("the picture cannot be decoded: ") + e.what();
        return std::nullopt;
    }
    static std::once_flag init;
    // Several threads may decode at once; the first runs the set-up and the others wait until it
    // is complete.
    std::call_once(init, [img] { img->Init(IMG_INIT_PNG | IMG_INIT_JPG); });
    // The stream reads the caller's bytes in place, so they must stay alive until the load
    // returns. The 1 passed to LoadTyped_RW makes it close the stream, even when loading fails.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The kind is given, so that the header checked above is the decoder the bytes go to.
    SurfacePtr decoded(rw ? img->LoadTyped_RW(rw, 1, size->format) : nullptr);
    if (!decoded) {
        *error = std::string("the picture cannot be decoded: ") + SDL_GetError();
        return std::nullopt;
    }
    // The limits were applied to the header's size, so pixels of another size have not been
    // checked against them.
    if (decoded->w != size->width || decoded->h != size->height) {
        *error = "the picture decodes to another size than its header gives";
        return std::nullopt;
    }
    // RGBA32 means the bytes lie in the order R, G, B, A on any machine, which ScaleToFit relies
    // on when it takes p[3] as alpha.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        *error = std::string("the picture cannot be converted: ") + SDL_GetError();
        return std::nullopt;
    }
    DecodedPicture out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    // Rows are copied one by one because a surface's pitch may include padding, while the result
    // is packed at width * 4 bytes.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4,
                    src + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch),
                    static_cast<size_t>(out.width) * 4);
    return ScaleToFit(std::move(out), limits.fitSide);
}

void EndPictureThread() {
    // SDL does this itself only for threads it created. DecodePicture copies SDL's error text into
    // its own string, so that message outlives this call.
    SDL_TLSCleanup();
}

}  // namespace platform
