#include "LibraryBounds.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace librarybounds {

namespace {

std::uint64_t capFromEnvironment()
{
    const char *text = std::getenv("CORVISKLINK_MAX_LIBRARY_BYTES");
    std::uint64_t value = 0;
    if (text == nullptr)
        return kMaxLibraryFileBytes;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error != std::errc() || *end != '\0' || value > kMaxLibraryFileBytes)
        return kMaxLibraryFileBytes;
    return value;
}

} // namespace

std::uint64_t libraryFileCap()
{
    static const std::uint64_t cap = capFromEnvironment();
    return cap;
}

} // namespace librarybounds
