#pragma once

#include <cstddef>
#include <string>

// Large arrays that are about to be filled (the songs of a library, its
// tables by key) are backed by 2 MiB pages where the kernel allows it: on a
// virtual machine every fault of a 4 KiB page is dear, and filling a fresh
// array of tens of megabytes faulted more than it did anything else.
namespace platform {

// Advises the kernel to back the whole 2 MiB pieces within bytes from start
// with huge pages; a smaller or unaligned rest stays as it is. Only advice:
// nothing changes where the kernel does not take it. Any thread.
void preferHugePages(void *start, std::size_t bytes);

// A program's whole heap, its many small blocks too, goes to huge pages when
// it starts with this variable set to glibc's tunables with the heap's
// huge-page setting added (other allocators ignore it).
inline constexpr const char *kAllocatorTunables = "GLIBC_TUNABLES";
// current, the variable's value now (null when unset), with that setting
// added; a setting of its own for it is kept as it is.
std::string tunablesWithHugeHeapPages(const char *current);

} // namespace platform
