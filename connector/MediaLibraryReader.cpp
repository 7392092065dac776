#include "MediaLibraryReader.h"

#include "MediaLibraryPlaylists.h"
#include "MediaLibrarySongs.h"

std::optional<dbwriter::Library> readMediaLibrary(MediaLibraryDatabase &database, std::size_t maxSongs,
                                                  bool *songsLeftOut)
{
    // Without an item table this is no media library (or its schema is
    // unreadable, which gives no names at all).
    const TableNames tables = database.tableNames();
    if (!tables.contains("item"))
        return std::nullopt;
    auto songs = readMediaLibrarySongs(database, tables, maxSongs);
    if (!songs)
        return std::nullopt;
    if (songsLeftOut != nullptr)
        *songsLeftOut = songs->songsLeftOut;
    auto playlists = readMediaLibraryPlaylists(database, tables, songs->songIdOfItem);
    if (!playlists)
        return std::nullopt;
    return dbwriter::Library{std::move(songs->songs), std::move(*playlists)};
}
