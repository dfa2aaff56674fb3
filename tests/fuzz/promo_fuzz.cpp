// The cross-promotion file as the game reads it, and its first game's tile with the rest of the
// input as the icon, drawn for real by the software renderer.
#include <SDL.h>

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
        for (auto& d : promo->DataCrossPromo) (void)(d.StoreLink.size() + d.NameGame.size() + d.ImageUrl.size());
    if (icon.empty()) return 0;
    static SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    platform::SpriteTextures textures(renderer);
    platform::Sprite sprite = LoadCrossPromo::ConvertToSprite(icon);
    if (!sprite) return 0;  // the game logs "Texture is null" and shows no tile
    try {
        textures.Get(*sprite, 64, 64);
    } catch (const std::exception&) {
    }
    return 0;
}
