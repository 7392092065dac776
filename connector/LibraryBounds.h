#pragma once

#include <cstddef>
#include <cstdint>

#include "library/LibraryLimits.h"

// What the connector takes from a device's library at most, so that a file
// built to cost time, memory or disk is refused or cut early, and what it
// writes is one the window's loader reads whole (library/LibraryLimits.h).
namespace librarybounds {

// The bytes of library files copied off the device: a classic database
// alone, or MediaLibrary.sqlitedb and its -wal together. A library of the
// loader's kMaxSongs songs takes well under it (about 250 bytes a song in
// SQLite, a kilobyte in the classic plain form), so only a hostile or
// broken file meets it.
inline constexpr std::uint64_t kMaxLibraryFileBytes = library::kMaxImageBytes;

// The UTF-8 bytes kept of one text of a song or playlist name; a longer
// text is cut at a character boundary. Real titles, names and comments stay
// far below it.
inline constexpr std::size_t kMaxTextBytes = 4096;

// kMaxLibraryFileBytes, or less when the environment variable
// CORVISKLINK_MAX_LIBRARY_BYTES says so (tests use it to stand small files
// for huge ones); it can only lower the cap. Read once; any thread after the
// first call.
std::uint64_t libraryFileCap();

} // namespace librarybounds
