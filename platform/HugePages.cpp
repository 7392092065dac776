#include "HugePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace platform {

namespace {

constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;
// Transparent huge pages for the heap, taken where the kernel gives them on
// request (its setting "madvise") as well as where it always does.
constexpr std::string_view kHugeHeapSetting = "glibc.malloc.hugetlb";

} // namespace

void preferHugePages(void *start, std::size_t bytes)
{
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kHugePageBytes - 1);
    if (start == nullptr || end <= first)
        return;
    // Refused on a kernel without transparent huge pages: the pages stay small.
    ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

std::string tunablesWithHugeHeapPages(const char *current)
{
    const std::string_view tunables = current != nullptr ? current : "";
    // Settings are "name=value", joined by ':'.
    for (std::size_t start = 0; start <= tunables.size();) {
        const std::size_t end = std::min(tunables.find(':', start), tunables.size());
        const std::string_view setting = tunables.substr(start, end - start);
        if (setting.starts_with(kHugeHeapSetting) && setting.substr(kHugeHeapSetting.size()).starts_with('='))
            return std::string(tunables);
        start = end + 1;
    }
    std::string added(tunables);
    if (!added.empty())
        added += ':';
    return added.append(kHugeHeapSetting).append("=1");
}

} // namespace platform
