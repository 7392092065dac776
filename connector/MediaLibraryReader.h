#pragma once

#include <optional>

#include "MediaLibraryDatabase.h"
#include "dbwriter/ClassicLibrary.h"

// The songs and playlists of a current iPad's library, opened and checked, as
// the classic database holds them (see MediaLibrarySongs.h and
// MediaLibraryPlaylists.h). Nothing when the database has no item table or
// a table cannot be read to its end.
//
// Borrows database; the caller's thread. Throws std::bad_alloc.
std::optional<dbwriter::Library> readMediaLibrary(MediaLibraryDatabase &database);
