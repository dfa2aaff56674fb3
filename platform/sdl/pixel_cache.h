// Pixels made on an earlier start, kept in files of the data folder.
//
// Rasterising the first screens' SVG pictures is most of what a start waits for, and gives the
// same pixels on every start. A picture rasterised while the cache is open is written to a file
// of its own (a temporary file renamed over it, so a reader sees a whole file or none); the next
// start reads it back instead of rasterising. A file is taken only when its header names the same
// source (a hash of the picture's bytes), size and format, and its pixels match the header's
// checksum: anything else (damaged, cut short, stale, not ours) is a miss, and the picture is
// rasterised and written again. Closing the cache removes the files this start did not use, and
// writes stop once the files would pass the budget. Thread-safe: workers read and write.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_util.h"

namespace platform {

class PixelCache {
  public:
    // Files in `dir` (made when first written).
    explicit PixelCache(std::string dir, size_t budgetBytes = size_t{8} << 20);
    // Writes what Keep was given, then lists the files used for LooksWarm, unless closed; removes
    // none (a run cut short before its start's pictures were all asked for did not use them all).
    ~PixelCache();
    PixelCache(const PixelCache&) = delete;
    PixelCache& operator=(const PixelCache&) = delete;

    static uint64_t Hash(std::string_view bytes, uint64_t seed = 0);

    // The pixels kept for this source at this size (bucket, and whether the long side is the
    // width), or null.
    SurfacePtr Read(uint64_t source, int bucket, bool wide, bool* opaque);
    // Keeps the pixels for the next start, unless closed or over the budget.
    void Write(uint64_t source, int bucket, bool wide, const SDL_Surface* pixels, bool opaque);
    // The same on a thread of the cache's own, taking the pixels: the start that makes them does
    // not wait for the file.
    void Keep(uint64_t source, int bucket, bool wide, SurfacePtr pixels, bool opaque);
    // Whether the last start's files are all there: a start that finds them can expect its first
    // pictures from the files alone.
    bool LooksWarm() const;
    // Stops writing and removes every file neither read nor written since the cache was made,
    // then lists those kept, for LooksWarm.
    void Close();

    const std::string& Dir() const { return dir_; }

  private:
    std::string FileFor(uint64_t source, int bucket, bool wide) const;
    void Finish(bool sweep);
    void WriteKept();

    struct Kept {
        uint64_t source;
        int bucket;
        bool wide;
        SurfacePtr pixels;
        bool opaque;
    };

    std::string dir_;
    size_t budget_;
    mutable std::mutex mutex_;
    std::set<std::string> used_;  // file names
    size_t bytes_ = 0;            // of the files used
    bool closed_ = false;
    std::deque<Kept> kept_;  // for the writer
    std::condition_variable keptChanged_;
    bool stopWriter_ = false;
    std::thread writer_;
    std::vector<SDL_PixelFormat*> formats_;  // kept while the workers make surfaces
};

}  // namespace platform
