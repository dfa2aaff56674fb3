// How the C library's allocator keeps memory in the game: set once, first thing in main.
#pragma once

namespace platform {

// glibc's defaults suit servers, not a small program whose start is most of its peak: every
// thread that allocates (the workers that rasterise pictures and render texts, the threads that
// load libraries and check the level text) gets an arena of its own, which keeps what that
// thread freed for itself (about 2 MiB in all at the home screen's first frame); and once a large
// block is freed, blocks up to its size are no longer taken from the system but from the heap,
// where what is freed stays resident. Here all threads share one arena, and every block of
// kOwnMappingBytes or more is a mapping of its own, given back when freed (a picture's pixels
// once its texture holds them, a texture the cache lets go).
//
// It takes effect only when nothing has started a thread yet: the number of arenas is settled
// when a second thread first allocates. Without glibc (a browser page) it does nothing.
void KeepMallocSmall();

inline constexpr int kOwnMappingBytes = 128 * 1024;

}  // namespace platform
