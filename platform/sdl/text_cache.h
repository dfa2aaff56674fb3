// Text rendered with SDL_ttf into textures, cached by content, style and pixel size.
//
// Text is rasterised at the pixel size it is drawn at, so it is sharp at any window scale. The fill
// colour's alpha is left to the vertex colour (fades do not re-render); everything else is baked.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>  // TTF_Font; the functions come from sdl_libraries.h

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/core/math.h"
#include "platform/sdl/sdl_util.h"
#include "platform/sdl/sprite_textures.h"
#include "platform/ui/ui.h"

namespace platform {

struct TextStyleKey {
    std::string text;
    int pixelSize = 16;
    bool bold = true;
    uint32_t rgb = 0xFFFFFF;
    int outlinePixels = 0;
    uint32_t outlineRgba = 0;
    HAlign align = HAlign::Center;  // of the lines inside a multi-line block
    auto Tie() const { return std::tie(text, pixelSize, bold, rgb, outlinePixels, outlineRgba, align); }
    bool operator<(const TextStyleKey& o) const { return Tie() < o.Tie(); }
};

// The fonts: a friendly rounded bold face when installed, else DejaVu Sans.
struct FontFiles {
    std::string regular, bold;
    static const FontFiles& Default();
    // Replaces the fonts in use (from now on).
    static void Set(FontFiles files);
};

class TextCache {
  public:
    explicit TextCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Texture {
        SDL_Texture* texture = nullptr;  // nullptr for empty text
        int width = 0, height = 0;
    };
    // Throws std::runtime_error naming the font file when it cannot be opened.
    Texture Get(const TextStyleKey& key);
    // Starts rendering the text on a worker thread, with fonts of its own, unless its texture is
    // made or on its way already; Get then takes those pixels (the same pixels, only sooner), so
    // that a new scene's texts are made while its pictures are. A prefetch that no Get takes by
    // the end of the frame after the one that asked is dropped.
    void Prefetch(const TextStyleKey& key);
    size_t Pending() const { return pending_.size(); }
    size_t Count() const { return entries_.size(); }
    size_t Renders() const { return renders_; }  // textures made so far
    static size_t Rendered();                    // texts rendered with fonts in this process
    // Ends a frame: keeps at most `capacity` textures, dropping those used longest ago.
    void EndFrame();
    // How many times textures were dropped; a texture that Get gave lives while this is unchanged.
    uint64_t Trims() const { return trims_; }
    size_t capacity = 400;
    // Work for the time a Get waits for a worker's text (as SpriteTextures::whileWaiting).
    std::function<bool()> whileWaiting;
    // Texts are taken from this cache when it has them, and written to it when rendered (null:
    // none). It must outlive this object.
    void UsePixelCache(PixelCache* cache) { pixelCache_ = cache; }

  private:
    TTF_Font* Font(bool bold, int pixelSize, int outline);
    // Renders a block with the given fonts (outline: nullptr when the key has none).
    static SurfacePtr RenderBlock(const TextStyleKey& key, TTF_Font* fill, TTF_Font* outline);
    // The same on a worker: opens the fonts from the file, renders, closes them.
    static SpriteTextures::Pixels RenderAlone(const TextStyleKey& key, const std::string& file,
                                              PixelCache* cache);
    // What names a rendering in the pixel cache: the key and the font file (its path, size and
    // time of change: reading it whole to hash it would cost as much as a rendering).
    static uint64_t SourceHash(const TextStyleKey& key, const std::string& file);

    struct Entry {
        TexturePtr texture;
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    PixelCache* pixelCache_ = nullptr;
    std::map<TextStyleKey, Entry> entries_;
    std::map<std::tuple<bool, int, int>, TTF_Font*> fonts_;
    std::map<TextStyleKey, SpriteTextures::Job> pending_;
    SpriteTextures::Workers workers_;  // last: its threads finish before the rest goes
    uint64_t frame_ = 1;
    uint64_t trims_ = 0;
    size_t renders_ = 0;
};

}  // namespace platform
