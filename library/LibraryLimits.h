#pragma once

#include <cstddef>
#include <cstdint>

namespace library {

// Limits far beyond any real library (a full iPad holds 50,000 to 100,000
// songs and some hundred playlists; its compressed database inflates to
// 12 to 20 times its size), which keep a file built to cost time or memory
// cheap: past them a load keeps what it has read, as at the end of the data.
inline constexpr std::int32_t kMaxSongs = 500'000;
inline constexpr std::int32_t kMaxPlaylists = 50'000;
// A compressed remainder that would inflate to more than this many times its
// own size is refused as damaged, before it can fill memory.
inline constexpr std::size_t kMaxInflationRatio = 128;
// Nor may it inflate beyond this, whatever its size: about the plain database
// of kMaxSongs songs, and what keeps a load well inside 1 GB.
inline constexpr std::size_t kMaxImageBytes = std::size_t{768} << 20;
// The UTF-16 units kept of one text of a song: all that the connector's
// 4 KiB UTF-8 cap can give. A longer text is cut.
inline constexpr std::size_t kMaxTextUnits = 4096;
// What a load holds at its peak: the image, its songs and their texts. The
// songs get what the image leaves; the songs from the one that would pass
// it on are left out, so that a database of long texts stays inside 1 GB
// with the rest of the program.
inline constexpr std::size_t kMaxLoadBytes = std::size_t{864} << 20;
// The largest database a writer of stored (not deflated) copies for this
// loader makes, so that it loads whole within kMaxLoadBytes: while it
// inflates, the copy and its image are both held, and the songs read from
// the image take less again than their records.
inline constexpr std::size_t kMaxStoredImageBytes = kMaxLoadBytes / 2;

} // namespace library
