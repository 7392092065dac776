#pragma once

#include <optional>
#include <vector>

#include "MediaLibraryDatabase.h"
#include "MediaLibraryTables.h"
#include "dbwriter/ClassicLibrary.h"

struct MediaLibrarySongs {
    std::vector<dbwriter::Song> songs; // ids 1, 2, ... in ascending item_pid
    SongIdsByItem songIdOfItem;
    bool songsLeftOut = false; // more songs than maxSongs were there
};

// Reads the songs of a current iPad's library: every item row with a file on
// the device (see DeviceLocation.h) that is not copy-protected, whatever its
// kind (songs, podcasts, audiobooks, videos), joined by its ids to its texts,
// artist, album, album artist, genre, composer, folder, kind and details
// (file size, duration, track and disc numbers and counts, year, compilation
// flag, date added; rating and play count from item_stats). Tables and
// columns that this database lacks give empty texts and unknown details, 0,
// as does NULL; an item without a folder row or file name has no file and is
// left out. item, item_extra, item_store and item_stats are read side by side
// in ascending item_pid (free where it is their rowid, as on a device), so no
// table of items is held; an item_pid that is no integer or comes again is
// left out. Reading stops at maxSongs songs. Nothing when a table cannot be
// read to its end (damage, a value beyond the size limit, the deadline).
//
// Borrows database; the caller's thread. Throws std::bad_alloc.
std::optional<MediaLibrarySongs> readMediaLibrarySongs(MediaLibraryDatabase &database, const TableNames &tables,
                                                       std::size_t maxSongs);
