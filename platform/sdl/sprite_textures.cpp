// Rasterising and caching sprite textures.
#include "platform/sdl/sprite_textures.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/sdl/sdl_libraries.h"

namespace platform {

namespace {

std::atomic<size_t> g_rasterised{0};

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

float SvgRasterScale(const std::string& text) {
    std::string scale = SvgAttribute(text, "data-raster-scale");
    float f = scale.empty() ? 1 : std::strtof(scale.c_str(), nullptr);
    return f > 0 ? std::clamp(f, 0.125f, 1.0f) : 1;
}

SpriteTextures::Workers::~Workers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();  // nobody waits for what is left: its futures are gone or going
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define WRIGGLE_NO_THREADS 1
#endif

SpriteTextures::Workers::Posted SpriteTextures::Workers::Post(std::function<Pixels()> work, bool later) {
    std::packaged_task<Pixels()> task(std::move(work));
    std::future<Pixels> done = task.get_future();
    const uint64_t ticket = ++tickets_;
#ifdef WRIGGLE_NO_THREADS
    if (later)
        later_.emplace_back(ticket, std::move(task));
    else
        task();  // made now, in the order asked
#else
    (void)later;
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    // Threads are started as work comes, up to a few (the main thread goes on working too).
    size_t most = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 5) - 1;
    if (idle_ < queue_.size() && threads_.size() < most)
        threads_.emplace_back([this] {
            Run();
            // A failed decode leaves SDL's error text in storage of this thread, which only
            // threads SDL made itself free on their own.
            SDL_TLSCleanup();
        });
    wake_.notify_one();
#endif
    return {std::move(done), ticket};
}

void SpriteTextures::Workers::RunNow(uint64_t ticket) {
    auto it = std::find_if(later_.begin(), later_.end(), [&](auto& w) { return w.first == ticket; });
    if (it == later_.end()) return;
    auto task = std::move(it->second);
    later_.erase(it);
    task();
}

bool SpriteTextures::Workers::Waiting(uint64_t ticket) const {
    return std::any_of(later_.begin(), later_.end(), [&](auto& w) { return w.first == ticket; });
}

void SpriteTextures::Workers::RunFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!later_.empty() && std::chrono::steady_clock::now() < end) RunNow(later_.front().first);
}

void SpriteTextures::Workers::Run() {
    while (true) {
        std::packaged_task<Pixels()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            --idle_;
            if (stop_) break;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
    SDL_TLSCleanup();  // SDL's error text for this thread, which SDL frees only for its own threads
}

SpriteTextures::SpriteTextures(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0)
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
}

SpriteTextures::~SpriteTextures() = default;

size_t SpriteTextures::Rasterised() {
    return g_rasterised;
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
        src.rasterScale = SvgRasterScale(src.bytes);
        if (src.natural.x <= 0 || src.natural.y <= 0) {
            // No declared size: nanosvg's own reading of the document decides.
            SDL_RWops* rw = SDL_RWFromConstMem(src.bytes.data(), static_cast<int>(src.bytes.size()));
            SurfacePtr s(Img().LoadSizedSVG_RW(rw, 0, 0));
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

Vec2 SpriteTextures::NaturalSize(const SpriteAsset& sprite, const Texture& last) {
    if (!last.source || last.sprite != sprite.id || last.trims != trims_) return NaturalSize(sprite);
    const Source& src = *static_cast<const Source*>(last.source);
    if (src.natural.x > 0 && src.natural.y > 0) return src.natural;
    return {static_cast<float>(last.width), static_cast<float>(last.height)};  // a PNG: one texture
}

int SpriteTextures::BucketFor(const Source& src, float drawnWidth, float drawnHeight) const {
    if (!src.svg) return 0;
    // Rasterised with the document's aspect; the long side is what the drawn size needs along
    // whichever axis is stretched most.
    float longSide = std::max(src.natural.x, src.natural.y);
    float need =
        std::max(drawnWidth / src.natural.x, drawnHeight / src.natural.y) * longSide * src.rasterScale;
    return std::min(SizeBucket(need), maxTexture_);
}

SpriteTextures::Pixels SpriteTextures::Load(const std::string& fullPath, const std::string& svgText, bool svg,
                                            bool wide, int bucket, PixelCache* cache) {
    // Runs on the workers too: it touches nothing but its arguments and the cache, which is
    // thread-safe (SDL's error text is the thread's own).
    Pixels p;
    const uint64_t hash = svg && cache ? PixelCache::Hash(svgText) : 0;
    if (svg && cache) {
        p.surface = cache->Read(hash, bucket, wide, &p.opaque);
        if (p.surface) return p;
    }
    const ImageLibrary* img = nullptr;
    try {
        img = &Img();
    } catch (const std::exception& e) {
        p.error = "cannot read sprite " + fullPath + ": " + e.what();
        return p;
    }
    if (svg) {
        ++g_rasterised;
        SDL_RWops* rw = SDL_RWFromConstMem(svgText.data(), static_cast<int>(svgText.size()));
        p.surface.reset(img->LoadSizedSVG_RW(rw, wide ? bucket : 0, wide ? 0 : bucket));
        SDL_RWclose(rw);
        if (!p.surface) p.error = "cannot rasterise sprite " + fullPath + ": " + SDL_GetError();
        p.opaque = EveryPixelOpaque(p.surface.get());
        // A copy: these pixels may become a texture before the file is written, or never (a
        // picture left out of a run's last frame is still kept for the next start).
        if (p.surface && cache)
            cache->Keep(hash, bucket, wide, SurfacePtr(SDL_DuplicateSurface(p.surface.get())), p.opaque);
        return p;
    } else {
        p.surface.reset(img->Load(fullPath.c_str()));
        if (!p.surface) p.error = "cannot read sprite " + fullPath + ": " + SDL_GetError();
    }
    p.opaque = EveryPixelOpaque(p.surface.get());
    return p;
}

void SpriteTextures::Prefetch(const SpriteAsset& sprite, float drawnWidth, float drawnHeight) {
    Post(sprite, drawnWidth, drawnHeight, false);
}

void SpriteTextures::Warm(const SpriteAsset& sprite, float drawnWidth, float drawnHeight) {
    try {
        Post(sprite, drawnWidth, drawnHeight, true);
    } catch (const std::exception&) {
        // Not readable: a Get that draws it reports why.
    }
}

void SpriteTextures::Post(const SpriteAsset& sprite, float drawnWidth, float drawnHeight, bool warm) {
    if (sprite.path.empty()) return;  // pixels made at run time are there already
    const Source& src = SourceFor(sprite);
    std::pair<uint64_t, int> key{sprite.id, BucketFor(src, drawnWidth, drawnHeight)};
    if (auto job = pending_.find(key); job != pending_.end()) {
        job->second.warm = job->second.warm || warm;
        return;
    }
    if (auto it = entries_.find(key); it != entries_.end() && it->second.texture) return;
    bool wide = src.natural.x >= src.natural.y;
    auto posted =
        workers_.Post([path = src.fullPath, text = src.bytes, svg = src.svg, wide, bucket = key.second,
                       cache = pixelCache_] { return Load(path, text, svg, wide, bucket, cache); },
                      warm);
    pending_[key] = {std::move(posted.pixels), frame_, posted.ticket, warm};
}

bool SpriteTextures::Ready(const SpriteAsset& sprite, float drawnWidth, float drawnHeight) {
    if (sprite.path.empty()) return true;
    auto job = pending_.find({sprite.id, BucketFor(SourceFor(sprite), drawnWidth, drawnHeight)});
    // Work not started (no threads) is made by the Get, as if it had not been asked for.
    if (job == pending_.end() || workers_.Waiting(job->second.ticket) ||
        job->second.pixels.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return true;
    job->second.frame = frame_;  // still wanted: kept past EndFrame
    return false;
}

SpriteTextures::Texture SpriteTextures::Get(const SpriteAsset& sprite, float drawnWidth, float drawnHeight,
                                            const Texture& last) {
    // Sources are never dropped; a texture lives while no texture has been freed.
    if (last.entry && last.sprite == sprite.id && last.trims == trims_ &&
        BucketFor(*static_cast<const Source*>(last.source), drawnWidth, drawnHeight) == last.bucket) {
        Touch(last.entry);
        return last;
    }
    return Get(sprite, drawnWidth, drawnHeight);
}

SpriteTextures::Texture SpriteTextures::Get(const SpriteAsset& sprite, float drawnWidth, float drawnHeight) {
    if (onGet) onGet(sprite, drawnWidth, drawnHeight);
    const Source& src = SourceFor(sprite);
    int bucket = BucketFor(src, drawnWidth, drawnHeight);
    Entry& e = entries_[{sprite.id, bucket}];
    e.lastUsed = frame_;
    if (e.texture) return {e.texture.get(), e.width, e.height, &e, &src, sprite.id, bucket, trims_};
    try {
        Make(sprite, bucket, e);
        return {e.texture.get(), e.width, e.height, &e, &src, sprite.id, bucket, trims_};
    } catch (const std::exception& ex) {
        // A file that cannot be drawn at one size cannot at any: remembered, not retried per frame.
        entries_.erase({sprite.id, bucket});
        ++trims_;
        sources_[sprite.id].error = ex.what();
        throw;
    }
}

SpriteTextures::Pixels SpriteTextures::Await(std::future<Pixels>& pixels,
                                             const std::function<bool()>& whileWaiting) {
    if (whileWaiting)
        while (pixels.wait_for(std::chrono::seconds(0)) != std::future_status::ready && whileWaiting()) {
        }
    return pixels.get();
}

SpriteTextures::Texture SpriteTextures::Make(const SpriteAsset& sprite, int bucket, Entry& e) {
    const Source& src = sources_.at(sprite.id);
    SurfacePtr surface;
    bool opaque = false;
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
        opaque = EveryPixelOpaque(surface.get());
    } else {
        Pixels p;
        if (auto job = pending_.find({sprite.id, bucket}); job != pending_.end()) {
            workers_.RunNow(job->second.ticket);
            p = Await(job->second.pixels, whileWaiting);
            pending_.erase(job);
        } else {
            p = Load(src.fullPath, src.bytes, src.svg, src.natural.x >= src.natural.y, bucket, pixelCache_);
        }
        if (!p.surface) throw std::runtime_error(p.error);
        surface = std::move(p.surface);
        opaque = p.opaque;
    }
    if (!surface) throw std::runtime_error(SdlError("cannot make a surface for sprite " + src.fullPath));
    Upload(std::move(surface), opaque, src, e);
    return {e.texture.get(), e.width, e.height, &e};
}

void SpriteTextures::Upload(SurfacePtr surface, bool opaque, const Source& src, Entry& e) {
    TexturePtr tex(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (!tex) throw std::runtime_error(SdlError("cannot make a texture for sprite " + src.fullPath));
    if (opaque) MarkTextureOpaque(tex.get());
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
    e.width = surface->w;
    e.height = surface->h;
    e.bytes = static_cast<size_t>(e.width) * static_cast<size_t>(e.height) * 4;
    e.texture = std::move(tex);
    bytes_ += e.bytes;
}

std::vector<SpriteTextures::EntryInfo> SpriteTextures::Entries() const {
    std::vector<EntryInfo> out;
    for (auto& [key, e] : entries_) out.push_back({key.first, key.second, e.width, e.height});
    return out;
}

void SpriteTextures::EndFrame() {
    workers_.RunFor(warmSecondsPerFrame);
    for (auto it = pending_.begin(); it != pending_.end();) {
        Job& job = it->second;
        if (!job.warm) {
            // Pixels asked for and not taken: the picture is drawn at another size, or not at all.
            it = job.frame < frame_ ? pending_.erase(it) : std::next(it);
            continue;
        }
        if (workers_.Waiting(job.ticket) ||
            job.pixels.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        Pixels p = job.pixels.get();
        if (p.surface) {
            Entry& e = entries_[it->first];
            e.lastUsed = frame_;
            try {
                Upload(std::move(p.surface), p.opaque, sources_.at(it->first.first), e);
            } catch (const std::exception&) {
                entries_.erase(it->first);  // a Get makes it again, and says why it cannot
            }
        }
        it = pending_.erase(it);
    }
    const size_t count = entries_.size();
    TrimLeastRecentlyUsed(entries_, bytes_, budgetBytes, frame_);
    if (entries_.size() != count) ++trims_;
    ++frame_;
}

}  // namespace platform
