#pragma once

#include <cstddef>

namespace library {

// Asks the system to back the whole huge pages (2 MiB) that lie inside
// [data, data + size) with huge pages once they are first written. A fresh
// page costs a fault; one huge page takes the place of 512 of them. A hint
// only: where the system offers no huge pages, nothing changes. Call it
// before the memory is written. Thread-safe.
void AdviseHugePages(void *data, std::size_t size);

} // namespace library
