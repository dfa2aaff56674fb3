// Preloaded into a run of the game (LD_PRELOAD): when the process ends, after the game's own
// destructors, writes to the file MALLOC_PROBE_OUT names how glibc's allocator stood:
//   arenas N   the arenas malloc_info lists (one per thread that allocated, unless limited)
//   mapped B   1 when a block of 1 MiB taken right after an 8 MiB one was freed is a mapping of
//              its own, as with a fixed threshold (glibc's default raises the threshold to the
//              size of the freed block, and the next one comes from the heap)
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* volatile g_kept;  // so that no allocation below is left out as unused

__attribute__((destructor)) void Report() {
    const char* out = std::getenv("MALLOC_PROBE_OUT");
    if (!out || !*out) return;
    char* text = nullptr;
    size_t size = 0;
    int arenas = 0;
    if (FILE* mem = open_memstream(&text, &size)) {
        malloc_info(0, mem);
        std::fclose(mem);
        for (const char* at = text; at && (at = std::strstr(at, "<heap nr=")); ++at) ++arenas;
        std::free(text);
    }
    g_kept = std::malloc(size_t{8} << 20);
    std::free(g_kept);
    const size_t before = mallinfo2().hblkhd;
    g_kept = std::malloc(size_t{1} << 20);
    const bool mapped = mallinfo2().hblkhd >= before + (size_t{1} << 20);
    std::free(g_kept);
    if (FILE* f = std::fopen(out, "w")) {
        std::fprintf(f, "arenas %d\nmapped %d\n", arenas, mapped ? 1 : 0);
        std::fclose(f);
    }
}

}  // namespace
