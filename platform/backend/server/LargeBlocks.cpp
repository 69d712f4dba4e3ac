#include "platform/backend/server/LargeBlocks.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace backend::largeblocks {

void giveBackWhenFreed() {
#if defined(__GLIBC__)
    // A fixed threshold also keeps the heaps' own trimming at its default: both stop following
    // the largest block freed.
    constexpr int kMappedApartFrom = 1 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMappedApartFrom);
#endif
}

}  // namespace backend::largeblocks
