#include "MediaLibraryReader.h"

#include "MediaLibraryPlaylists.h"
#include "MediaLibrarySongs.h"

std::optional<dbwriter::Library> readMediaLibrary(MediaLibraryDatabase &database)
{
    // Without an item table this is no media library (or its schema is
    // unreadable, which gives no names at all).
    const TableNames tables = database.tableNames();
    if (!tables.contains("item"))
        return std::nullopt;
    auto songs = readMediaLibrarySongs(database, tables);
    if (!songs)
        return std::nullopt;
    auto playlists = readMediaLibraryPlaylists(database, tables, songs->songIdOfItem);
    if (!playlists)
        return std::nullopt;
    return dbwriter::Library{std::move(songs->songs), std::move(*playlists)};
}
