// Sprite textures for one renderer, cached by (sprite, pixel size).
//
// SVG art is rasterised at the size it is drawn at on screen, rounded up to a size bucket, so that a
// resize or a move to a high-DPI screen re-rasterises and art stays sharp, while small changes of
// size (a pop, a press) reuse the texture. PNG files and pixels made at run time have one texture.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/sdl/pixel_cache.h"
#include "platform/sdl/sdl_util.h"
#include "platform/ui/ui.h"

namespace platform {

class SpriteTextures {
    friend class TextCache;  // which makes its texts' pixels on workers of its own, of this kind

  public:
    explicit SpriteTextures(SDL_Renderer* renderer);
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        const void* entry = nullptr;   // the kept texture, for Touch
        const void* source = nullptr;  // the picture's file as read
        uint64_t sprite = 0;
        int bucket = 0;
        uint64_t trims = 0;  // Trims() when it was given
    };
    // The texture for drawing a sprite over drawnWidth x drawnHeight pixels. Throws
    // std::runtime_error naming the file when it cannot be read or rasterised.
    Texture Get(const SpriteAsset& sprite, float drawnWidth, float drawnHeight);
    // The same, given what Get gave for this picture before, which its drawer keeps with the
    // picture: while that texture lives and serves the drawn size, it is given again without a
    // lookup.
    Texture Get(const SpriteAsset& sprite, float drawnWidth, float drawnHeight, const Texture& last);
    // The picture's own size (SVG user units, or pixels), for keeping its aspect; with what Get
    // gave for it before, without a lookup.
    Vec2 NaturalSize(const SpriteAsset& sprite);
    Vec2 NaturalSize(const SpriteAsset& sprite, const Texture& last);
    // Starts rasterising (or decoding) the picture Get will want for this drawn size on a worker
    // thread, unless its texture is made or on its way already. Get then waits for those pixels
    // instead of making its own: the same pixels, only sooner, so a frame that names many new
    // pictures waits for the slowest, not for all of them in turn. A prefetch that no Get takes
    // by the end of the frame after the one that asked is dropped. Throws as Get does when the file cannot be
    // read.
    void Prefetch(const SpriteAsset& sprite, float drawnWidth, float drawnHeight);
    size_t Pending() const { return pending_.size(); }
    // Starts making the picture Get will want for this drawn size, for a later scene: unlike a
    // prefetch it is kept until a Get takes it or the end of a frame makes it a texture. With
    // threads the workers make it at once; on one thread (a browser page) the ends of frames make
    // such pictures in turn, spending at most `warmSecondsPerFrame` each (a picture started is
    // made whole). Nothing when the picture is made or on its way already, or cannot be read.
    void Warm(const SpriteAsset& sprite, float drawnWidth, float drawnHeight);
    double warmSecondsPerFrame = 0.008;
    // Told of every Get's lookup (not of a Get given its last texture back): the picture and its
    // drawn size.
    std::function<void(const SpriteAsset& sprite, float drawnWidth, float drawnHeight)> onGet;
    // Work for the time a Get waits for a worker's pixels: a piece a call, false when none is
    // left (the wait then just waits).
    std::function<bool()> whileWaiting;
    // False while the pixels Get would take for this drawn size are still being made by a worker
    // (Get would wait for them); they are then kept for a later frame.
    bool Ready(const SpriteAsset& sprite, float drawnWidth, float drawnHeight);

    // SVG rasterisations so far in this process (by every instance, on any thread).
    static size_t Rasterised();

    // The long side in pixels at which an SVG drawn this large is rasterised.
    static int SizeBucket(float pixels);

    struct EntryInfo {
        uint64_t spriteId;
        int bucket;  // 0 for PNG and runtime pixels
        int width, height;
    };
    std::vector<EntryInfo> Entries() const;
    size_t Count() const { return entries_.size(); }
    size_t Bytes() const { return bytes_; }
    // Ends a frame: once over the budget, frees the textures used longest ago (never this frame's).
    void EndFrame();
    // Marks a texture that Get gave as used this frame, as another Get of it would, while no
    // texture has been freed since (Trims unchanged): a drawing that is the same as the last
    // frame's keeps its texture without asking for it again.
    void Touch(const void* entry) { static_cast<Entry*>(const_cast<void*>(entry))->lastUsed = frame_; }
    // How many times textures were freed; a texture that Get gave lives while this is unchanged.
    uint64_t Trims() const { return trims_; }
    size_t budgetBytes = size_t{192} << 20;
    // SVG pictures are taken from this cache when it has them, and written to it when rasterised
    // (null: none). It must outlive this object.
    void UsePixelCache(PixelCache* cache) { pixelCache_ = cache; }

  private:
    struct Entry {
        TexturePtr texture;
        int width = 0, height = 0;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    struct Source {
        std::string fullPath;
        std::string bytes;  // the SVG text, kept for re-rasterising at other sizes
        Vec2 natural{};
        // The fraction of the drawn size it is rasterised at: below 1 for soft art, which the
        // texture's filtering scales up with no visible loss (data-raster-scale on the <svg>).
        float rasterScale = 1;
        bool svg = false;
        std::string error;  // why the file cannot be drawn; it is not read again
    };
    // A picture's pixels, or why there are none.
    struct Pixels {
        SurfacePtr surface;
        bool opaque = false;  // every pixel (looked at where they are made, on a worker)
        std::string error;
    };
    struct Job {
        std::future<Pixels> pixels;
        uint64_t frame = 0;  // when it was asked for
        uint64_t ticket = 0;
        bool warm = false;  // kept until taken or made a texture
    };
    // A few threads that make pixels, first asked first made. Without threads, work is done when
    // posted, or, posted for later, when RunFor's time allows or RunNow asks for it.
    class Workers {
      public:
        ~Workers();
        struct Posted {
            std::future<Pixels> pixels;
            uint64_t ticket;
        };
        Posted Post(std::function<Pixels()> work, bool later = false);
        void RunNow(uint64_t ticket);         // without threads: that work, if still waiting
        bool Waiting(uint64_t ticket) const;  // without threads: not started yet
        void RunFor(double seconds);          // without threads: waiting work, for about that long

      private:
        void Run();
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::packaged_task<Pixels()>> queue_;
        std::deque<std::pair<uint64_t, std::packaged_task<Pixels()>>> later_;  // without threads
        uint64_t tickets_ = 0;
        std::vector<std::thread> threads_;
        size_t idle_ = 0;  // threads waiting for work
        bool stop_ = false;
    };

    // The pixels a worker makes, doing whileWaiting's work until they are ready.
    static Pixels Await(std::future<Pixels>& pixels, const std::function<bool()>& whileWaiting);
    const Source& SourceFor(const SpriteAsset& sprite);
    Source ReadSource(const SpriteAsset& sprite);
    int BucketFor(const Source& src, float drawnWidth, float drawnHeight) const;
    static Pixels Load(const std::string& fullPath, const std::string& svgText, bool svg, bool wide,
                       int bucket, PixelCache* cache);
    Texture Make(const SpriteAsset& sprite, int bucket, Entry& entry);
    void Upload(SurfacePtr surface, bool opaque, const Source& src, Entry& entry);
    void Post(const SpriteAsset& sprite, float drawnWidth, float drawnHeight, bool warm);

    SDL_Renderer* renderer_;
    int maxTexture_ = 4096;
    PixelCache* pixelCache_ = nullptr;
    std::map<std::pair<uint64_t, int>, Entry> entries_;
    std::map<uint64_t, Source> sources_;
    std::map<std::pair<uint64_t, int>, Job> pending_;
    Workers workers_;  // last: its threads finish before the rest goes
    size_t bytes_ = 0;
    uint64_t frame_ = 1;
    uint64_t trims_ = 0;
};

// The size an SVG document declares (viewBox, else width and height); {0, 0} when it declares none.
Vec2 SvgDeclaredSize(const std::string& text);
// The fraction of its drawn size an SVG document asks to be rasterised at (its root's
// data-raster-scale, between 1/8 and 1); 1 when it asks nothing.
float SvgRasterScale(const std::string& text);

}  // namespace platform
