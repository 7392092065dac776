#pragma once

#include <optional>
#include <vector>

#include "MediaLibraryDatabase.h"
#include "MediaLibraryTables.h"
#include "dbwriter/ClassicLibrary.h"

// Reads the playlists of a current iPad's library: the container rows that
// are not hidden, not smart, not folders and not the library's own master
// list (db_info.primary_container_pid), in table order, named as stored.
// Their members come from container_item rows in the order of their
// position, or, in older databases without that table, from
// container_items.item_pid_data (packed little-endian 64-bit item_pids).
// A member that is not among songIdOfItem (left out, or no item at all) is
// left out of the playlist. Nothing when a table cannot be read to its end.
//
// Borrows database; the caller's thread. Throws std::bad_alloc.
std::optional<std::vector<dbwriter::Playlist>> readMediaLibraryPlaylists(MediaLibraryDatabase &database,
                                                                         const TableNames &tables,
                                                                         const SongIdsByItem &songIdOfItem);
