// Rendering text blocks: lines laid out one by one, the outline under the fill.
#include "platform/sdl/text_cache.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

std::string FirstExisting(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (std::filesystem::exists(p)) return p;
    return {};
}

FontFiles FindFonts() {
    FontFiles f;
    f.bold = FirstExisting({"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
    f.regular = FirstExisting({"/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    if (f.regular.empty()) f.regular = f.bold;
    if (f.bold.empty()) f.bold = f.regular;
    return f;
}

FontFiles& Fonts() {
    static FontFiles fonts = FindFonts();
    return fonts;
}

SDL_Color ToSdl(uint32_t rgb, uint8_t alpha) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
            alpha};
}

// src over dst with straight (not premultiplied) alpha; SDL's blit darkens edges drawn onto a
// transparent surface, which shows as a grey fringe around every glyph.
void BlendOver(SDL_Surface* dst, SDL_Surface* src, int dx, int dy) {
    for (int y = 0; y < src->h; ++y) {
        int ty = y + dy;
        if (ty < 0 || ty >= dst->h) continue;
        auto* s =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) + y * src->pitch);
        auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + ty * dst->pitch);
        for (int x = 0; x < src->w; ++x) {
            int tx = x + dx;
            if (tx < 0 || tx >= dst->w) continue;
            uint32_t sp = s[x], dp = d[tx];
            uint32_t sa = sp >> 24;
            if (sa == 0) continue;
            uint32_t da = dp >> 24;
            if (sa == 255 || da == 0) {
                d[tx] = sp;
                continue;
            }
            // Everything in 0..255 fixed point.
            uint32_t outA = sa + da * (255 - sa) / 255;
            auto channel = [&](int shift) {
                uint32_t sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
                return ((sc * sa + dc * da * (255 - sa) / 255) / outA) & 0xFF;
            };
            d[tx] = (outA << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
        }
    }
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

const FontFiles& FontFiles::Default() {
    return Fonts();
}
void FontFiles::Set(FontFiles files) {
    Fonts() = std::move(files);
}

TextCache::~TextCache() {
    entries_.clear();
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

TTF_Font* TextCache::Font(bool bold, int pixelSize, int outline) {
    auto key = std::make_tuple(bold, pixelSize, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::string& file = bold ? Fonts().bold : Fonts().regular;
    if (file.empty()) throw std::runtime_error("no font installed (looked for Comfortaa and DejaVu Sans)");
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font) throw std::runtime_error("cannot open font " + file + ": " + SDL_GetError());
    TTF_SetFontOutline(font, outline);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[key] = font;
    return font;
}

SurfacePtr TextCache::RenderBlock(const TextStyleKey& key) {
    TTF_Font* fill = Font(key.bold, key.pixelSize, 0);
    TTF_Font* outline = key.outlinePixels > 0 ? Font(key.bold, key.pixelSize, key.outlinePixels) : nullptr;
    int o = outline ? key.outlinePixels : 0;
    SDL_Color fillColor = ToSdl(key.rgb, 255);
    SDL_Color outlineColor = ToSdl(key.outlineRgba & 0xFFFFFF, static_cast<uint8_t>(key.outlineRgba >> 24));

    struct Line {
        SurfacePtr fill, outline;
        int width = 0;
    };
    std::vector<Line> lines;
    int width = 0;
    for (auto& text : SplitLines(key.text)) {
        Line line;
        if (!text.empty()) {
            line.fill = ToArgb(SurfacePtr(TTF_RenderUTF8_Blended(fill, text.c_str(), fillColor)).get());
            if (outline)
                line.outline =
                    ToArgb(SurfacePtr(TTF_RenderUTF8_Blended(outline, text.c_str(), outlineColor)).get());
            if (!line.fill) throw std::runtime_error(SdlError("cannot render text \"" + text + "\""));
            line.width = line.outline ? line.outline->w : line.fill->w;
        }
        width = std::max(width, line.width);
        lines.push_back(std::move(line));
    }
    int skip = TTF_FontLineSkip(fill);
    int height = (static_cast<int>(lines.size()) - 1) * skip + TTF_FontHeight(fill) + 2 * o;
    if (width <= 0 || height <= 0) return nullptr;

    SurfacePtr block(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!block) throw std::runtime_error(SdlError("cannot make a text surface"));
    SDL_FillRect(block.get(), nullptr, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (!line.fill) continue;
        int x = 0;
        if (key.align == HAlign::Center) x = (width - line.width) / 2;
        if (key.align == HAlign::Right) x = width - line.width;
        int y = static_cast<int>(i) * skip;
        // SDL_ttf's outline glyphs are the fill's grown by o pixels on every side.
        if (line.outline) BlendOver(block.get(), line.outline.get(), x, y);
        BlendOver(block.get(), line.fill.get(), x + o, y + o);
    }
    return block;
}

TextCache::Texture TextCache::Get(const TextStyleKey& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Entry e;
        if (SurfacePtr block = RenderBlock(key)) {
            e.texture.reset(SDL_CreateTextureFromSurface(renderer_, block.get()));
            if (!e.texture) throw std::runtime_error(SdlError("cannot make a text texture"));
            SDL_SetTextureBlendMode(e.texture.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.texture.get(), SDL_ScaleModeLinear);
            e.width = block->w;
            e.height = block->h;
        }
        ++renders_;
        it = entries_.emplace(key, std::move(e)).first;
    }
    it->second.lastUsed = frame_;
    return {it->second.texture.get(), it->second.width, it->second.height};
}

void TextCache::EndFrame() {
    if (entries_.size() > capacity) {
        std::vector<std::pair<uint64_t, const TextStyleKey*>> byAge;
        for (auto& [k, e] : entries_)
            if (e.lastUsed < frame_) byAge.emplace_back(e.lastUsed, &k);
        std::sort(byAge.begin(), byAge.end(), [](auto& a, auto& b) { return a.first < b.first; });
        size_t drop = std::min(entries_.size() - capacity, byAge.size());
        std::vector<TextStyleKey> keys;
        for (size_t i = 0; i < drop; ++i) keys.push_back(*byAge[i].second);
        for (auto& k : keys) entries_.erase(k);
        if (!keys.empty()) ++trims_;
    }
    ++frame_;
}

}  // namespace platform
