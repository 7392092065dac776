#pragma once

#include "support/DatabaseBuilder.h"

#include <functional>

// What the benchmarks share: a library like a user's and a timer.
namespace benchsupport {

// Best wall time of runs calls of work, in milliseconds.
double BestOf(int runs, const std::function<void()> &work);

// A library of songs songs and playlists playlists like a full iPad's:
// 8,000 albums, 3,000 artists, five file types, names of realistic length
// (some with accents, CJK or emoji), playlists of 50 to 5,000 entries. The
// same arguments always give the same library.
testsupport::LibrarySpec MakeBenchLibrary(int songs, int playlists);

} // namespace benchsupport
