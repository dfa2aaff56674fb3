// Rasterising and caching sprite textures.
#include "platform/sdl/sprite_textures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform {

namespace {

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The value of attribute `name` inside the opening <svg ...> tag, or "".
std::string SvgAttribute(const std::string& text, const std::string& name) {
    size_t open = text.find("<svg");
    if (open == std::string::npos) return {};
    size_t close = text.find('>', open);
    std::string tag = text.substr(open, close == std::string::npos ? std::string::npos : close - open);
    for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        // Whole attribute names only: "width" must not match "stroke-width".
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        size_t eq = tag.find_first_not_of(" \t\r\n", at + name.size());
        if (eq == std::string::npos || tag[eq] != '=') continue;
        size_t q = tag.find_first_of("\"'", eq);
        if (q == std::string::npos) return {};
        size_t end = tag.find(tag[q], q + 1);
        if (end == std::string::npos) return {};
        return tag.substr(q + 1, end - q - 1);
    }
    return {};
}

}  // namespace

Vec2 SvgDeclaredSize(const std::string& text) {
    std::string box = SvgAttribute(text, "viewBox");
    if (!box.empty()) {
        std::replace(box.begin(), box.end(), ',', ' ');
        std::istringstream in(box);
        float x = 0, y = 0, w = 0, h = 0;
        if (in >> x >> y >> w >> h && w > 0 && h > 0) return {w, h};
    }
    // Lengths with units ("128px") read their number; percentages say nothing about the size.
    std::string w = SvgAttribute(text, "width"), h = SvgAttribute(text, "height");
    if (w.empty() || h.empty() || w.back() == '%' || h.back() == '%') return {};
    float fw = std::strtof(w.c_str(), nullptr), fh = std::strtof(h.c_str(), nullptr);
    if (fw > 0 && fh > 0) return {fw, fh};
    return {};
}

SpriteTextures::SpriteTextures(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0)
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
}

int SpriteTextures::SizeBucket(float pixels) {
    // Steps of about x1.5 (8, 12, 16, 24, 32, 48, ...): at most a third of the pixels is wasted,
    // and a pop or press animation does not re-rasterise every frame.
    int want = static_cast<int>(std::ceil(std::max(pixels, 1.0f)));
    int b = 8;
    while (b < want) {
        int half = b + b / 2;
        if (half >= want) return half;
        b *= 2;
    }
    return b;
}

const SpriteTextures::Source& SpriteTextures::SourceFor(const SpriteAsset& sprite) {
    auto it = sources_.find(sprite.id);
    if (it != sources_.end()) {
        if (!it->second.error.empty()) throw std::runtime_error(it->second.error);
        return it->second;
    }
    try {
        return sources_.emplace(sprite.id, ReadSource(sprite)).first->second;
    } catch (const std::exception& e) {
        sources_[sprite.id].error = e.what();
        throw;
    }
}

SpriteTextures::Source SpriteTextures::ReadSource(const SpriteAsset& sprite) {
    Source src;
    if (sprite.path.empty()) {
        src.fullPath = "(pixels made at run time)";
        src.natural = {static_cast<float>(sprite.width), static_cast<float>(sprite.height)};
        return src;
    }
    src.fullPath = (std::filesystem::path(SpriteCache::AssetsDir()) / sprite.path).string();
    src.svg = EndsWith(sprite.path, ".svg");
    if (src.svg) {
        std::ifstream in(src.fullPath, std::ios::binary);
        if (!in) throw std::runtime_error("sprite file not found: " + src.fullPath);
        std::ostringstream all;
        all << in.rdbuf();
        src.bytes = all.str();
        src.natural = SvgDeclaredSize(src.bytes);
        if (src.natural.x <= 0 || src.natural.y <= 0) {
            // No declared size: nanosvg's own reading of the document decides.
            SDL_RWops* rw = SDL_RWFromConstMem(src.bytes.data(), static_cast<int>(src.bytes.size()));
            SurfacePtr s(IMG_LoadSizedSVG_RW(rw, 0, 0));
            SDL_RWclose(rw);
            if (!s || s->w <= 0 || s->h <= 0)
                throw std::runtime_error("cannot rasterise sprite " + src.fullPath + ": " + SDL_GetError());
            src.natural = {static_cast<float>(s->w), static_cast<float>(s->h)};
        }
    }
    return src;
}

Vec2 SpriteTextures::NaturalSize(const SpriteAsset& sprite) {
    const Source& src = SourceFor(sprite);
    if (src.natural.x > 0 && src.natural.y > 0) return src.natural;
    Texture t = Get(sprite, 0, 0);  // a PNG: its pixel size
    return {static_cast<float>(t.width), static_cast<float>(t.height)};
}

SpriteTextures::Texture SpriteTextures::Get(const SpriteAsset& sprite, float drawnWidth, float drawnHeight) {
    const Source& src = SourceFor(sprite);
    int bucket = 0;
    if (src.svg) {
        // Rasterised with the document's aspect; the long side is what the drawn size needs
        // along whichever axis is stretched most.
        float longSide = std::max(src.natural.x, src.natural.y);
        float need = std::max(drawnWidth / src.natural.x, drawnHeight / src.natural.y) * longSide;
        bucket = std::min(SizeBucket(need), maxTexture_);
    }
    Entry& e = entries_[{sprite.id, bucket}];
    e.lastUsed = frame_;
    if (e.texture) return {e.texture.get(), e.width, e.height};
    try {
        return Make(sprite, bucket, e);
    } catch (const std::exception& ex) {
        // A file that cannot be drawn at one size cannot at any: remembered, not retried per frame.
        entries_.erase({sprite.id, bucket});
        sources_[sprite.id].error = ex.what();
        throw;
    }
}

SpriteTextures::Texture SpriteTextures::Make(const SpriteAsset& sprite, int bucket, Entry& e) {
    const Source& src = sources_.at(sprite.id);
    SurfacePtr surface;
    if (sprite.path.empty()) {
        if (sprite.width <= 0 || sprite.height <= 0 ||
            sprite.rgba.size() < static_cast<size_t>(sprite.width) * static_cast<size_t>(sprite.height) * 4)
            throw std::runtime_error("sprite pixels made at run time have a wrong size (" +
                                     std::to_string(sprite.width) + " x " + std::to_string(sprite.height) +
                                     ")");
        SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(sprite.rgba.data()),
                                                           sprite.width, sprite.height, 32, sprite.width * 4,
                                                           SDL_PIXELFORMAT_RGBA32));
        surface = ToArgb(view.get());
    } else if (src.svg) {
        SDL_RWops* rw = SDL_RWFromConstMem(src.bytes.data(), static_cast<int>(src.bytes.size()));
        bool wide = src.natural.x >= src.natural.y;
        surface.reset(IMG_LoadSizedSVG_RW(rw, wide ? bucket : 0, wide ? 0 : bucket));
        SDL_RWclose(rw);
        if (!surface)
            throw std::runtime_error("cannot rasterise sprite " + src.fullPath + ": " + SDL_GetError());
    } else {
        surface.reset(IMG_Load(src.fullPath.c_str()));
        if (!surface) throw std::runtime_error("cannot read sprite " + src.fullPath + ": " + SDL_GetError());
    }
    if (!surface) throw std::runtime_error(SdlError("cannot make a surface for sprite " + src.fullPath));
    TexturePtr tex(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (!tex) throw std::runtime_error(SdlError("cannot make a texture for sprite " + src.fullPath));
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
    e.width = surface->w;
    e.height = surface->h;
    e.bytes = static_cast<size_t>(e.width) * static_cast<size_t>(e.height) * 4;
    e.texture = std::move(tex);
    bytes_ += e.bytes;
    return {e.texture.get(), e.width, e.height};
}

std::vector<SpriteTextures::EntryInfo> SpriteTextures::Entries() const {
    std::vector<EntryInfo> out;
    for (auto& [key, e] : entries_) out.push_back({key.first, key.second, e.width, e.height});
    return out;
}

void SpriteTextures::EndFrame() {
    TrimLeastRecentlyUsed(entries_, bytes_, budgetBytes, frame_);
    ++frame_;
}

}  // namespace platform
