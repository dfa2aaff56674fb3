// Rendering text blocks: lines laid out one by one, the outline under the fill.
#include "platform/sdl/text_cache.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/sdl/sdl_libraries.h"

namespace platform {

namespace {

// The order of the list is the preference: the first path that exists wins, and an empty string
// means none did.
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
    // Each weight stands in for the other, so both stay empty only when none of the four files
    // exists; FontFile then throws.
    if (f.regular.empty()) f.regular = f.bold;
    if (f.bold.empty()) f.bold = f.regular;
    return f;
}

FontFiles& Fonts() {
    // Made on the first call. The reference is writable because FontFiles::Set replaces the fonts
    // through it.
    static FontFiles fonts = FindFonts();
    return fonts;
}

// A font file's bytes, read once per process: every size and outline of a face is opened from
// them, where opened from the file each would read and seek through it glyph by glyph.
const std::string& FontBytes(const std::string& file) {
    static std::mutex mutex;
    static std::map<std::string, std::string> read;
    // Held through the reading too, so two threads asking for the same file read it once. The
    // returned reference outlives the lock: a map's elements do not move, and none is erased here.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = read.find(file); it != read.end()) return it->second;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    // A file that does not open and an empty one end the same way. Nothing is stored, so the next
    // call tries the file again.
    if (!in || all.str().empty()) throw std::runtime_error("cannot open font " + file);
    return read.emplace(file, all.str()).first->second;
}

// Takes a rendered line as 32-bit ARGB, converting it only when SDL_ttf gave another format.
SurfacePtr Argb(SDL_Surface* rendered) {
    // Owns the surface from here on, so the original is freed when a converted copy is returned. A
    // null passes through for RenderBlock to check.
    SurfacePtr s(rendered);
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    return ToArgb(s.get());
}

// FreeType's faces are made and freed in its library's lists: one thread at a time opens or closes
// a font (each font is then used by one thread only, which FreeType allows).
std::mutex& FaceLists() {
    static std::mutex mutex;
    return mutex;
}

const std::string& FontFile(bool bold) {
    const std::string& file = bold ? Fonts().bold : Fonts().regular;
    if (file.empty()) throw std::runtime_error("no font installed (looked for Comfortaa and DejaVu Sans)");
    return file;
}

TTF_Font* OpenFont(const std::string& file, int pixelSize, int outline) {
    const FontLibrary& ttf = Ttf();
    const std::string& bytes = FontBytes(file);
    TTF_Font* font;
    {
        std::lock_guard<std::mutex> lock(FaceLists());
        // SDL_RWFromConstMem does not copy the bytes: the font goes on reading them, which is why
        // FontBytes keeps them for the life of the process. The 1 hands the stream to SDL_ttf to
        // close.
        font = ttf.OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, pixelSize);
    }
    if (!font) throw std::runtime_error("cannot open font " + file + ": " + SDL_GetError());
    // The outline is a setting of the font itself, so a text's fill and its outline need two
    // fonts, and TextCache::Font has the outline in its key.
    ttf.SetFontOutline(font, outline);
    ttf.SetFontHinting(font, TTF_HINTING_LIGHT);
    return font;
}

void CloseFont(TTF_Font* font) {
    // RenderAlone passes null for a font it did not need or could not open.
    if (!font) return;
    std::lock_guard<std::mutex> lock(FaceLists());
    Ttf().CloseFont(font);
}

SDL_Color ToSdl(uint32_t rgb, uint8_t alpha) {
    // Each cast keeps the low 8 bits: 0x336699 gives 0x33, 0x66 and 0x99.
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
            // Besides saving work, this keeps outA above zero for the division below.
            if (sa == 0) continue;
            uint32_t da = dp >> 24;
            // An opaque source hides what is under it, and a fully transparent target has no
            // colour worth mixing in: both take the source pixel as it is.
            if (sa == 255 || da == 0) {
                d[tx] = sp;
                continue;
            }
            // Everything in 0..255 fixed point.
            uint32_t outA = sa + da * (255 - sa) / 255;
            // Each colour is weighted by its alpha, then divided by the resulting alpha to make it
            // straight again. For 255 at alpha 128 over 0 at alpha 128, outA is 128 + 63 = 191 and
            // the channel is 255 * 128 / 191 = 170.
            auto channel = [&](int shift) {
                uint32_t sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
                return ((sc * sa + dc * da * (255 - sa) / 255) / outA) & 0xFF;
            };
            d[tx] = (outA << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
        }
    }
}

// Gives at least one line, and keeps empty ones: "a\n\nb" gives "a", "" and "b", "a\n" gives "a"
// and "", and an empty text gives a single "".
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
    // The map holds plain pointers, so the fonts are closed by hand. A worker still rendering is
    // not affected, as RenderAlone opens fonts of its own.
    for (auto& [key, font] : fonts_) CloseFont(font);
}

TTF_Font* TextCache::Font(bool bold, int pixelSize, int outline) {
    auto key = std::make_tuple(bold, pixelSize, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = OpenFont(FontFile(bold), pixelSize, outline);
    // Stored only once opened: when OpenFont throws, the map is left without an entry for this
    // key.
    fonts_[key] = font;
    return font;
}

uint64_t TextCache::SourceHash(const TextStyleKey& key, const std::string& file) {
    std::error_code ec;
    // With an error code these calls report a failure through their return value instead of
    // throwing, so a file that cannot be examined still yields a hash.
    const auto size = std::filesystem::file_size(file, ec);
    // The clock's count is 128 bits wide in some standard libraries, which streams do not take.
    const auto changed =
        static_cast<long long>(std::filesystem::last_write_time(file, ec).time_since_epoch().count());
    std::ostringstream id;
    id << "text\n"
       << key.text << '\n'
       << key.pixelSize << ' ' << key.bold << ' ' << key.rgb << ' ' << key.outlinePixels << ' '
       << key.outlineRgba << ' ' << static_cast<int>(key.align) << '\n'
       << file << ' ' << size << ' ' << changed;
    return PixelCache::Hash(id.str());
}

SpriteTextures::Pixels TextCache::RenderAlone(const TextStyleKey& key, const std::string& file,
                                              PixelCache* cache) {
    SpriteTextures::Pixels p;
    // A hit returns before any font is opened.
    if (cache && (p.surface = cache->Read(SourceHash(key, file), 0, false, &p.opaque))) return p;
    TTF_Font* fill = nullptr;
    TTF_Font* outline = nullptr;
    try {
        fill = OpenFont(file, key.pixelSize, 0);
        if (key.outlinePixels > 0) outline = OpenFont(file, key.pixelSize, key.outlinePixels);
        p.surface = RenderBlock(key, fill, outline);
        // The cache is given a copy, since the surface itself goes to the caller.
        if (cache && p.surface)
            cache->Keep(SourceHash(key, file), 0, false, SurfacePtr(SDL_DuplicateSurface(p.surface.get())),
                        false);
    } catch (const std::exception& e) {
        // The error travels as text in the result; Get throws it again on the thread that asked.
        // Catching it here also lets the fonts below be closed after a failure.
        p.error = e.what();
    }
    CloseFont(outline);
    CloseFont(fill);
    return p;
}

// Atomic because workers and callers of Get both render through RenderBlock.
std::atomic<size_t> g_rendered{0};

size_t TextCache::Rendered() {
    return g_rendered;
}

SurfacePtr TextCache::RenderBlock(const TextStyleKey& key, TTF_Font* fill, TTF_Font* outline) {
    ++g_rendered;
    const FontLibrary& ttf = Ttf();
    int o = outline ? key.outlinePixels : 0;
    SDL_Color fillColor = ToSdl(key.rgb, 255);
    // The alpha is in the top byte: 0x80112233 is red 0x11, green 0x22, blue 0x33 at alpha 0x80.
    SDL_Color outlineColor = ToSdl(key.outlineRgba & 0xFFFFFF, static_cast<uint8_t>(key.outlineRgba >> 24));

    struct Line {
        SurfacePtr fill, outline;
        int width = 0;
    };
    std::vector<Line> lines;
    int width = 0;
    for (auto& text : SplitLines(key.text)) {
        Line line;
        // An empty line gets no surfaces but still joins the list, so it takes up its height in
        // the block.
        if (!text.empty()) {
            line.fill = Argb(ttf.RenderUTF8_Blended(fill, text.c_str(), fillColor));
            if (outline) line.outline = Argb(ttf.RenderUTF8_Blended(outline, text.c_str(), outlineColor));
            if (!line.fill) throw std::runtime_error(SdlError("cannot render text \"" + text + "\""));
            // The outlined line is the wider of the two, so the block's width is taken from it
            // when there is one.
            line.width = line.outline ? line.outline->w : line.fill->w;
        }
        width = std::max(width, line.width);
        lines.push_back(std::move(line));
    }
    int skip = ttf.FontLineSkip(fill);
    // The last line counts with its full height, the others with the line skip: three lines with a
    // skip of 20, a font height of 24 and an outline of 2 make 2 * 20 + 24 + 4 = 68.
    int height = (static_cast<int>(lines.size()) - 1) * skip + ttf.FontHeight(fill) + 2 * o;
    // Text with only empty lines has no width. Null is no error here: Get caches it as an entry
    // without a texture.
    if (width <= 0 || height <= 0) return nullptr;

    SurfacePtr block(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!block) throw std::runtime_error(SdlError("cannot make a text surface"));
    SDL_FillRect(block.get(), nullptr, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (!line.fill) continue;
        int x = 0;
        // In a block 100 wide, a line of 60 starts at 20 when centred and at 40 when aligned
        // right; otherwise it stays at 0.
        if (key.align == HAlign::Center) x = (width - line.width) / 2;
        if (key.align == HAlign::Right) x = width - line.width;
        int y = static_cast<int>(i) * skip;
        // SDL_ttf's outline glyphs are the fill's grown by o pixels on every side.
        if (line.outline) BlendOver(block.get(), line.outline.get(), x, y);
        // Drawn after the outline so that it lies on top, and moved by o to sit in the middle of
        // it.
        BlendOver(block.get(), line.fill.get(), x + o, y + o);
    }
    return block;
}

void TextCache::Prefetch(const TextStyleKey& key) {
    if (entries_.count(key) || pending_.count(key)) return;
    // The cache holds the rendering's own future; the workers only run it.
    auto render = std::make_shared<std::packaged_task<SpriteTextures::Pixels()>>(
        [key, file = FontFile(key.bold), cache = pixelCache_] { return RenderAlone(key, file, cache); });
    // Stamped with the current frame, by which EndFrame tells when nobody took it. Dropping the
    // future does not stop the task, which shares ownership of itself with the posted job.
    pending_[key] = {render->get_future(), frame_};
    // The job's own result is an empty placeholder; the pixels arrive through the future stored
    // above.
    workers_.Post([render] {
        (*render)();
        return SpriteTextures::Pixels{};
    });
}

TextCache::Texture TextCache::Get(const TextStyleKey& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        SurfacePtr block;
        if (auto job = pending_.find(key); job != pending_.end()) {
            SpriteTextures::Pixels p = SpriteTextures::Await(job->second.pixels, whileWaiting);
            // Removed before the error is thrown, so a later Get of the same text renders it
            // afresh instead of finding a spent future.
            pending_.erase(job);
            if (!p.error.empty()) throw std::runtime_error(p.error);
            block = std::move(p.surface);
        } else {
            bool opaque = false;
            if (pixelCache_)
                block = pixelCache_->Read(SourceHash(key, FontFile(key.bold)), 0, false, &opaque);
            if (!block) {
                // These fonts stay open in fonts_ for later texts of the same size, unlike a
                // worker's, which are closed after one text.
                TTF_Font* fill = Font(key.bold, key.pixelSize, 0);
                block = RenderBlock(
                    key, fill,
                    key.outlinePixels > 0 ? Font(key.bold, key.pixelSize, key.outlinePixels) : nullptr);
                if (pixelCache_ && block)
                    pixelCache_->Keep(SourceHash(key, FontFile(key.bold)), 0, false,
                                      SurfacePtr(SDL_DuplicateSurface(block.get())), false);
            }
        }
        // Without a block the entry keeps a null texture and zero size, so empty text is also
        // looked up only once.
        Entry e;
        if (block) {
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
    // Marks the entry as used in this frame, which keeps EndFrame from dropping it at the end of
    // it.
    it->second.lastUsed = frame_;
    return {it->second.texture.get(), it->second.width, it->second.height};
}

void TextCache::EndFrame() {
    // Texts asked for and not taken: no longer shown, or shown at another size.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->second.frame < frame_ ? pending_.erase(it) : std::next(it);
    if (entries_.size() > capacity) {
        std::vector<std::pair<uint64_t, const TextStyleKey*>> byAge;
        for (auto& [k, e] : entries_)
            if (e.lastUsed < frame_) byAge.emplace_back(e.lastUsed, &k);
        std::sort(byAge.begin(), byAge.end(), [](auto& a, auto& b) { return a.first < b.first; });
        // Only entries not used in this frame can go, so the count may stay above the capacity:
        // with 410 entries, a capacity of 400 and 6 old ones, 6 are dropped.
        size_t drop = std::min(entries_.size() - capacity, byAge.size());
        // The keys are copied first because byAge points into the very map elements that erase
        // destroys.
        std::vector<TextStyleKey> keys;
        for (size_t i = 0; i < drop; ++i) keys.push_back(*byAge[i].second);
        for (auto& k : keys) entries_.erase(k);
        if (!keys.empty()) ++trims_;
    }
    // Advanced last, since the comparisons above need the number of the frame that is ending.
    ++frame_;
}

}  // namespace platform
