// Pixels made on an earlier start, kept in files of the data folder.
#include "platform/sdl/pixel_cache.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/store/prefs.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Keeps finished surfaces in a folder so that a later start can load them instead of making them
// again. Read loads and checks one file; Keep queues a surface for a background thread, which
// saves it through Write. Both note the file's name as used. Close waits for the queue, deletes
// the files this run did not use and writes the index that LooksWarm checks at the next start. The
// mutex guards the queue, the used names, the byte count and the stop flags, and is not held
// during pixel reads and writes.
constexpr char kMagic[8] = {'W', 'R', 'G', 'L', 'P', 'I', 'X', '1'};
// One file name per line; the sweep in Finish passes over it.
constexpr const char* kIndex = "index.txt";

// Written as it lies in memory, 56 bytes without padding, so a change of fields or order makes
// existing files unreadable and needs a new kMagic.
struct Header {
    char magic[8];
    uint64_t source;
    int32_t bucket;
    int32_t wide;
    int32_t width;
    int32_t height;
    uint32_t format;
    uint32_t opaque;
    uint64_t pixelBytes;
    uint64_t checksum;
};

// read may return less than asked, hence the loop. The end of the file counts as failure, so a
// short file is refused.
bool ReadAll(int fd, void* to, size_t n) {
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* from, size_t n) {
    const auto* p = static_cast<const char*>(from);
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// The checksum of a surface's rows (its pitch's padding left out).
uint64_t RowsChecksum(const SDL_Surface* s) {
    // Each row's hash seeds the next, so the order of rows counts. Leaving out the padding lets a
    // surface saved with one pitch match when loaded with another.
    const size_t row = static_cast<size_t>(s->w) * s->format->BytesPerPixel;
    uint64_t h = 0;
    for (int y = 0; y < s->h; ++y)
        h = PixelCache::Hash({static_cast<const char*>(s->pixels) + static_cast<size_t>(y) * s->pitch, row},
                             h);
    return h;
}

}  // namespace

// Touches no files; Write creates the folder when it first needs it.
PixelCache::PixelCache(std::string dir, size_t budgetBytes) : dir_(std::move(dir)), budget_(budgetBytes) {
    // SDL shares one description per pixel format among its surfaces, made by the first surface of
    // that format: made here, before the workers make surfaces of these formats at once.
    for (Uint32 f : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888})
        formats_.push_back(SDL_AllocFormat(f));
}

uint64_t PixelCache::Hash(std::string_view bytes, uint64_t seed) {
    // Eight bytes a step: fast enough to check a few megabytes of pixels at a start, and any
    // damage short of a crafted one changes it.
    uint64_t h = seed ^ (0x9E3779B97F4A7C15ull + bytes.size());
    const char* p = bytes.data();
    size_t n = bytes.size();
    auto mix = [&h](uint64_t w) {
        h ^= w * 0xBF58476D1CE4E5B9ull;
        h = (h << 27 | h >> 37) * 0x94D049BB133111EBull;
    };
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    // The last 0 to 7 bytes, padded with zeros, with their count in the top byte. 20 bytes make
    // two full words and a tail of 4; 16 bytes still mix in an empty tail.
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    mix(tail ^ (static_cast<uint64_t>(n) << 56));
    h ^= h >> 31;
    return h;
}

// Source 255, bucket 3, wide gives "00000000000000ff-3w.px". The name is the whole key, so equal
// arguments find the same file on the next start.
std::string PixelCache::FileFor(uint64_t source, int bucket, bool wide) const {
    char name[48];
    std::snprintf(name, sizeof name, "%016llx-%d%c.px", static_cast<unsigned long long>(source), bucket,
                  wide ? 'w' : 't');
    return name;
}

// Returns null for a missing, mismatched or damaged file alike, and sets *opaque only on success.
SurfacePtr PixelCache::Read(uint64_t source, int bucket, bool wide, bool* opaque) {
    const std::string name = FileFor(source, bucket, wide);
    int fd = ::open((fs::path(dir_) / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    SurfacePtr s;
    Header h{};
    struct stat st {};
    // The header is checked before its sizes are used to allocate, and the file must be exactly as
    // long as the header says.
    if (ReadAll(fd, &h, sizeof h) && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.source == source &&
        h.bucket == bucket && h.wide == (wide ? 1 : 0) && h.width > 0 && h.height > 0 && h.width <= 16384 &&
        h.height <= 16384 && ::fstat(fd, &st) == 0 &&
        static_cast<uint64_t>(st.st_size) == sizeof h + h.pixelBytes) {
        s.reset(SDL_CreateRGBSurfaceWithFormat(0, h.width, h.height, 32, h.format));
        const size_t row = s ? static_cast<size_t>(h.width) * s->format->BytesPerPixel : 0;
        // The format comes from the file too, so the row size it implies must agree with
        // pixelBytes before anything is read into the surface.
        bool ok = s && row * static_cast<size_t>(h.height) == h.pixelBytes;
        if (ok && static_cast<size_t>(s->pitch) == row) {
            ok = ReadAll(fd, s->pixels, h.pixelBytes);  // straight into the surface
        } else {
            for (int y = 0; ok && y < h.height; ++y)
                ok = ReadAll(fd, static_cast<char*>(s->pixels) + static_cast<size_t>(y) * s->pitch, row);
        }
        if (!ok || RowsChecksum(s.get()) != h.checksum) s.reset();
    }
    ::close(fd);
    if (!s) return nullptr;
    *opaque = h.opaque != 0;
    // A used name survives the sweep and is not written again. Its bytes count towards the budget
    // once, however often it is read.
    std::lock_guard lock(mutex_);
    if (used_.insert(name).second) bytes_ += static_cast<size_t>(st.st_size);
    return s;
}

void PixelCache::Write(uint64_t source, int bucket, bool wide, const SDL_Surface* s, bool opaque) {
    if (!s || !s->pixels || s->w <= 0 || s->h <= 0) return;
    const std::string name = FileFor(source, bucket, wide);
    const size_t row = static_cast<size_t>(s->w) * s->format->BytesPerPixel;
    const size_t pixelBytes = row * static_cast<size_t>(s->h);
    {
        // The name and its bytes are claimed before the slow work, so two threads cannot write the
        // same picture or pass the budget together. With 900,000 of 1,000,000 bytes used, a 200 x
        // 150 picture at 4 bytes a pixel needs 120,056 and is skipped.
        std::lock_guard lock(mutex_);
        if (closed_ || used_.count(name) || bytes_ + sizeof(Header) + pixelBytes > budget_) return;
        used_.insert(name);
        bytes_ += sizeof(Header) + pixelBytes;
    }
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.source = source;
    h.bucket = bucket;
    h.wide = wide ? 1 : 0;
    h.width = s->w;
    h.height = s->h;
    h.format = s->format->format;
    h.opaque = opaque ? 1 : 0;
    h.pixelBytes = pixelBytes;
    h.checksum = RowsChecksum(s);

    std::error_code ec;
    fs::create_directories(dir_, ec);
    static std::atomic<unsigned> serial{0};
    const fs::path final = fs::path(dir_) / name;
    // The process id and serial keep processes and threads off each other's temporary files. The
    // rename then puts the complete file in place in one step, so a reader never meets a
    // half-written one.
    const fs::path temp = fs::path(dir_) / (name + "." + std::to_string(::getpid()) + "-" +
                                            std::to_string(serial.fetch_add(1)) + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = WriteAll(fd, &h, sizeof h);
    if (ok && static_cast<size_t>(s->pitch) == row) {
        ok = WriteAll(fd, s->pixels, pixelBytes);
    } else {
        for (int y = 0; ok && y < s->h; ++y)
            ok = WriteAll(fd, static_cast<const char*>(s->pixels) + static_cast<size_t>(y) * s->pitch, row);
    }
    // close comes first in the condition so that it runs even after a failed write; it can also
    // report a write error of its own.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), final.c_str()) != 0) {
        fs::remove(temp, ec);
        return;
    }
}

// Checks only that the listed files exist, not what they hold. A missing or empty index counts as
// cold.
bool PixelCache::LooksWarm() const {
    std::ifstream in(fs::path(dir_) / kIndex);
    std::string name;
    bool any = false;
    std::error_code ec;
    while (std::getline(in, name)) {
        if (name.empty()) continue;
        if (!fs::is_regular_file(fs::path(dir_) / name, ec)) return false;
        any = true;
    }
    return any;
}

PixelCache::~PixelCache() {
    // The writer must be joined before the formats are freed. After Close this finds the work
    // done; without Close it writes the index but deletes nothing.
    Finish(false);
    for (SDL_PixelFormat* f : formats_)
        if (f) SDL_FreeFormat(f);
}

void PixelCache::Keep(uint64_t source, int bucket, bool wide, SurfacePtr pixels, bool opaque) {
    if (!pixels) return;
    std::lock_guard lock(mutex_);
    // Once stopping has begun, the surface is dropped and freed.
    if (closed_ || stopWriter_) return;
    kept_.push_back({source, bucket, wide, std::move(pixels), opaque});
    // The thread starts with the first surface, so a start that makes none has no writer.
    if (!writer_.joinable()) writer_ = std::thread([this] { WriteKept(); });
    keptChanged_.notify_one();
}

void PixelCache::WriteKept() {
    // Behind every other thread: the start that made the pixels is still under way.
#ifndef __EMSCRIPTEN__
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
#endif
    std::unique_lock lock(mutex_);
    while (true) {
        keptChanged_.wait(lock, [this] { return stopWriter_ || !kept_.empty(); });
        // A stop request alone does not end the loop; the queue is emptied first.
        if (kept_.empty()) break;  // stopping, and all written
        Kept k = std::move(kept_.front());
        kept_.pop_front();
        // Write takes the same mutex, so holding it here would deadlock, and Keep would wait on
        // the disk.
        lock.unlock();
        Write(k.source, k.bucket, k.wide, k.pixels.get(), k.opaque);
        k.pixels.reset();
        lock.lock();
    }
    lock.unlock();
    SDL_TLSCleanup();  // SDL's error text for this thread, which SDL frees only for its own
}

void PixelCache::Close() {
    Finish(true);
}

void PixelCache::Finish(bool sweep) {
    // What was kept is written first.
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        stopWriter_ = true;
    }
    keptChanged_.notify_all();
    // Joined with the lock released, since the writer needs it to finish its queue.
    if (writer_.joinable()) writer_.join();
    std::set<std::string> keep;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        keep = used_;
    }
    std::error_code ec;
    if (!fs::is_directory(dir_, ec)) return;
    std::vector<fs::path> drop;
    // Without sweep the loop ends at once. Paths are gathered first and removed afterwards, so the
    // folder does not change under the iterator.
    for (auto it = fs::directory_iterator(dir_, ec); sweep && !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Temporary files left by an interrupted run match no used name, so they go too.
        if (name != kIndex && !keep.count(name)) drop.push_back(it->path());
    }
    for (const fs::path& p : drop) fs::remove(p, ec);
    std::string list;
    for (const std::string& name : keep) list += name + '\n';
    std::string error;
    DiskPrefFile((fs::path(dir_) / kIndex).string()).Write(list, &error);  // without it: a cold start
}

}  // namespace platform
