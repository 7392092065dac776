#pragma once

#include <cstddef>

// A process that builds large structures again and again (the connector
// reads a whole library on every attach) keeps what it frees for the next
// time instead of handing it back to the kernel: memory handed back must be
// faulted in again page by page, which on a virtual machine took longer than
// the read that filled it.
namespace platform {

// Blocks of up to maxBytes (32 MiB at most) come from the process's own
// heap, and up to maxBytes of free memory stay in it. Call once at start, before any other
// thread runs. glibc's allocator only; elsewhere nothing changes.
void keepFreedMemory(std::size_t maxBytes);

} // namespace platform
