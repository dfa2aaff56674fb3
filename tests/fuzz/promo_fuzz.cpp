// The cross-promotion file as the game reads it, and the rest of the input as an icon: its size
// read and checked, decoded as the game decodes downloads, and drawn by the software renderer.
#include <SDL.h>

#include "platform/net/picture.h"
#include "platform/sdl/sprite_textures.h"
#include "services/cross_promo.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    // The first line is the file, the rest the icon's bytes.
    size_t cut = text.find('\n');
    std::string file = text.substr(0, cut), icon = cut == std::string::npos ? "" : text.substr(cut + 1);
    std::string error;
    auto promo = ReadPromoFile(file, &error);
    if (promo)
        for (auto& d : promo->DataCrossPromo)
            (void)(d.StoreLink.size() + d.NameGame.size() + d.ImageUrl.size());
    if (icon.empty()) return 0;
    static SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    platform::SpriteTextures textures(renderer);
    std::string why;
    platform::PictureLimits limits;
    limits.maxSide = 512;  // the fuzzer's memory goes to many inputs, not one large picture
    limits.maxPixels = 512 * 512;
    auto decoded = platform::DecodePicture(icon, limits, &why);
    if (!decoded) return 0;  // the game logs it and shows no tile
    platform::Sprite sprite = LoadCrossPromo::ConvertToSprite(*decoded);
    if (!sprite) return 0;
    try {
        textures.Get(*sprite, 64, 64);
    } catch (const std::exception&) {
    }
    return 0;
}
