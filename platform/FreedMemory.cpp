#include "FreedMemory.h"

#include <algorithm>
#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void keepFreedMemory(std::size_t maxBytes)
{
#if defined(__GLIBC__)
    // Without these, glibc maps each block of more than 128 KiB apart and
    // unmaps it when freed, and gives back the top of its heap past 128 KiB.
    // It takes no larger threshold for mapping apart than 32 MiB.
    constexpr std::size_t kLargestMapThreshold = std::size_t{32} << 20;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(std::min(maxBytes, kLargestMapThreshold)));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<std::size_t>(maxBytes, INT_MAX)));
#else
    (void)maxBytes;
#endif
}

} // namespace platform
