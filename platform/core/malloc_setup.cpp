#include "platform/core/malloc_setup.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepMallocSmall() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    // A threshold set here is kept: glibc no longer raises it after a large free.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

}  // namespace platform
