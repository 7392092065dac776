#pragma once

#include "ByteReader.h"
#include "SectionTable.h"
#include "iPadcomponent.h"

#include <vector>

namespace library {

// The playlists of the playlist section at entry, in database order, without
// the master playlist. Stops quietly at the first record that is malformed
// or runs past the end of the image, returning the playlists completed
// before it. Keeps at most kMaxPlaylists playlists. Thread-safe; the
// playlists belong to the caller.
std::vector<Tplaylist> ReadPlaylists(const ByteReader &image, const TSectionEntry &entry);

} // namespace library
