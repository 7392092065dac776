#pragma once

#include "ByteReader.h"
#include "LibraryLimits.h"
#include "SectionTable.h"
#include "iPadcomponent.h"

#include <vector>

namespace library {

struct TrackRead {
    std::vector<TSong> songs;
    std::size_t songsLeftOut = 0; // for the text budget, see below
};

// The songs of the track section at entry, in database order. Stops quietly
// at the first record that is malformed or runs past the end of the image:
// the songs completed before it are returned, the song being read is
// dropped, so every song returned is whole. Reads at most kMaxSongs songs,
// each text cut to kMaxTextUnits. The songs and their texts get what
// loadBytes leaves beside the image; the song that would pass that and
// every one after it are left out, and counted. Thread-safe; the songs
// belong to the caller.
TrackRead ReadTracks(const ByteReader &image, const TSectionEntry &entry, std::size_t loadBytes = kMaxLoadBytes);

} // namespace library
