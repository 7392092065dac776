#include "ClassicDatabaseWriter.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "ZlibStream.h"

namespace dbwriter {

namespace {

constexpr std::u16string_view kMasterTitle = u"Library";
// What a track with its usual texts takes, so the buffer grows rarely.
constexpr std::size_t kTypicalTrackBytes = kTrackHeader + 6 * (kStringOffset + 40);
constexpr std::size_t kItemBytes = kItemHeader + kPositionObjectLength;

std::int32_t count32(std::size_t count)
{
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("too many records for the classic database");
    return static_cast<std::int32_t>(count);
}

void appendPlaylist(Bytes &out, std::u16string_view name, const std::vector<std::int32_t> &items, bool master)
{
    const std::size_t start = appendPlaylistHeader(out, 1, count32(items.size()), master);
    appendStringObject(out, 1, name);
    for (const std::int32_t id : items)
        appendPlaylistItem(out, id, true);
    finishRecord(out, start);
}

} // namespace

void appendSongObjects(Bytes &out, const Song &song)
{
    for (const auto &[type, text] : kSongFields)
        if (!(song.*text).empty())
            appendStringObject(out, type, song.*text);
}

std::int32_t songObjectCount(const Song &song)
{
    std::int32_t count = 0;
    for (const auto &field : kSongFields)
        count += (song.*field.text).empty() ? 0 : 1;
    return count;
}

Bytes plainDatabase(const Library &library)
{
    const std::size_t songCount = library.songs.size();
    Bytes out;
    out.reserve(kDatabaseHeader + songCount * (kTypicalTrackBytes + kItemBytes));

    const std::size_t database = appendDatabaseHeader(out, 2);
    const std::size_t tracks = appendSectionHeader(out, 1);
    appendTrackList(out, count32(songCount));
    std::vector<std::int32_t> every;
    every.reserve(songCount);
    for (const Song &song : library.songs) {
        const std::size_t track = appendTrackHeader(out, song.id, songObjectCount(song));
        appendSongObjects(out, song);
        finishRecord(out, track);
        every.push_back(song.id);
    }
    finishRecord(out, tracks);

    const std::size_t playlists = appendSectionHeader(out, 2);
    appendPlaylistList(out, count32(library.playlists.size() + 1));
    appendPlaylist(out, kMasterTitle, every, true);
    for (const Playlist &playlist : library.playlists)
        appendPlaylist(out, playlist.name, playlist.items, false);
    finishRecord(out, playlists);
    finishRecord(out, database);
    return out;
}

Bytes compress(const Bytes &plainDatabase, int level)
{
    if (plainDatabase.size() < 8)
        throw std::invalid_argument("no database header");
    std::int32_t headerLength = 0;
    std::memcpy(&headerLength, plainDatabase.data() + 4, 4);
    if (headerLength < 0 || static_cast<std::size_t>(headerLength) > plainDatabase.size())
        throw std::invalid_argument("database header longer than the database");
    const auto header = std::span(plainDatabase).first(static_cast<std::size_t>(headerLength));
    Bytes bytes(header.begin(), header.end());
    appendZlibStream(bytes, std::span(plainDatabase).subspan(header.size()), level);
    return bytes;
}

Bytes compressedDatabase(const Library &library, int level)
{
    return compress(plainDatabase(library), level);
}

} // namespace dbwriter
