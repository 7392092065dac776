#pragma once

#include <optional>

#include "MediaLibraryDatabase.h"
#include "dbwriter/ClassicLibrary.h"
#include "library/LibraryLimits.h"

// The songs and playlists of a current iPad's library, opened and checked, as
// the classic database holds them (see MediaLibrarySongs.h and
// MediaLibraryPlaylists.h). Nothing when the database has no item table or
// a table cannot be read to its end.
//
// Reading stops at maxSongs songs (the window's limit unless a test says
// otherwise); songsLeftOut, when given, says whether there were more.
//
// Borrows database; the caller's thread. Throws std::bad_alloc.
std::optional<dbwriter::Library> readMediaLibrary(MediaLibraryDatabase &database,
                                                  std::size_t maxSongs = library::kMaxSongs,
                                                  bool *songsLeftOut = nullptr);
