// Start-up timing: when FIRST_PRESENT_FD names an open file descriptor, the program writes the
// CLOCK_MONOTONIC instant of its first present there, in nanoseconds, once. bench/start_bench
// sets it for the game and for bench/min_sdl_window alike, and takes the same clock just before it
// starts them. Header-only, so that the minimal program stays a bare SDL program.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

inline void ReportFirstPresent() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fd = std::getenv("FIRST_PRESENT_FD");
    if (!fd || !*fd) return;
    char* end = nullptr;
    long n = std::strtol(fd, &end, 10);
    if (*end != '\0' || n < 3 || n > 1023) return;  // never the standard streams
    char line[32];
    int len = std::snprintf(line, sizeof line, "%lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (write(static_cast<int>(n), line, static_cast<size_t>(len)) < 0) return;  // nobody listens: fine
    close(static_cast<int>(n));
}

}  // namespace platform
