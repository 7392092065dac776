/*
 * Settles the byte cap on first use and keeps it: the environment may give a smaller number, while
 * a missing one or one not below the built-in limit changes nothing.
 */
#include "LibraryBounds.h"

#include <cstdlib>
#include <optional>

#include "platform/DecimalNumber.h"

namespace librarybounds {

namespace {

std::uint64_t capFromEnvironment()
{
    const char *text = std::getenv("CORVISKLINK_MAX_LIBRARY_BYTES");
    const std::optional<std::uint64_t> value = text != nullptr ? platform::decimalNumber(text) : std::nullopt;
    return value && *value < kMaxLibraryFileBytes ? *value : kMaxLibraryFileBytes;
}

} // namespace

std::uint64_t libraryFileCap()
{
    static const std::uint64_t cap = capFromEnvironment();
    return cap;
}

} // namespace librarybounds
