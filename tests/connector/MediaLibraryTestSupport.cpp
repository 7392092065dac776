/*
 * Reads a library file for the tests and turns the result into lines of text that can be compared.
 * readMediaLibraryFile checks the file, then opens and reads it, going on only while the result is
 * 0. songLines and playlistLines work on the library it fills in and keep its order.
 */
#include "MediaLibraryTestSupport.h"

#include <chrono>

#include "MediaLibraryCheck.h"
#include "MediaLibraryDatabase.h"
#include "MediaLibraryReader.h"
#include "platform/LocalText.h"

MediaLibraryRead readMediaLibraryFile(const std::filesystem::path &file)
{
    MediaLibraryRead read;
    // Two connections, as the connector checks: each table is checked by
    // whichever takes it first.
    read.checkResult = MediaLibraryCheck(file, std::chrono::seconds(30), 2).outcome().result;
    MediaLibraryDatabase database;
    if (read.checkResult == 0)
        read.checkResult = database.open(file, std::chrono::seconds(30));
    // Tested again because open has replaced the result of the check; library stays empty if
    // either failed.
    if (read.checkResult == 0)
        read.library = readMediaLibrary(database);
    return read;
}

std::vector<std::string> songLines(const dbwriter::Library &library)
{
    std::vector<std::string> lines;
    for (const dbwriter::Song &song : library.songs) {
        std::string line = std::to_string(song.id);
        for (const dbwriter::SharedText *text : {&song.title, &song.location, &song.album, &song.artist,
                                                 &song.genre, &song.fileType, &song.comment, &song.composer,
                                                 &song.grouping})
            line += "|" + platform::utf16ToLocal(*text);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> playlistLines(const dbwriter::Library &library)
{
    std::vector<std::string> lines;
    for (const dbwriter::Playlist &playlist : library.playlists) {
        std::string line = platform::utf16ToLocal(playlist.name) + ":";
        // Items {3, 1} of a playlist "Mix" add " 3" and then ",1", giving "Mix: 3,1"; without
        // items the line ends at the colon.
        for (std::size_t i = 0; i < playlist.items.size(); ++i)
            line += (i == 0 ? " " : ",") + std::to_string(playlist.items[i]);
        lines.push_back(line);
    }
    return lines;
}
