#pragma once

#include "ByteReader.h"
#include "SectionTable.h"
#include "iPadcomponent.h"

#include <vector>

namespace library {

// The songs of the track section at entry, in database order. Stops quietly
// at the first record that is malformed or runs past the end of the image:
// the songs completed before it are returned, the song being read is
// dropped, so every song returned is whole. Reads at most kMaxSongs songs.
// Thread-safe; the songs belong to the caller.
std::vector<TSong> ReadTracks(const ByteReader &image, const TSectionEntry &entry);

} // namespace library
