#include "DatabaseBuilder.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "dbwriter/ClassicDatabaseWriter.h"
#include "dbwriter/ZlibStream.h"

namespace testsupport {
namespace {

void append(Bytes &to, const Bytes &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void appendAll(Bytes &to, const std::vector<Bytes> &parts)
{
    for (const Bytes &part : parts)
        append(to, part);
}

void applyPatches(Bytes &bytes, const Patches &patches)
{
    for (const auto &[offset, value] : patches)
        patch(bytes, offset, value);
}

std::int32_t count32(std::size_t count)
{
    return static_cast<std::int32_t>(count);
}

// A record the writer has begun in bytes, its children after it, then its
// total length and the test's patches.
Bytes finished(Bytes bytes, const std::vector<Bytes> &children, const Patches &patches)
{
    appendAll(bytes, children);
    dbwriter::finishRecord(bytes, 0);
    applyPatches(bytes, patches);
    return bytes;
}

} // namespace

void patch(Bytes &bytes, std::int32_t offset, std::int32_t value)
{
    if (offset < 0)
        throw std::out_of_range("patch outside the record");
    dbwriter::putInt32(bytes, static_cast<std::size_t>(offset), value);
}

Bytes record(const char (&tag)[5], std::int32_t headerLength, const Patches &fields, const Bytes &children,
             bool totalLengthAt8)
{
    Bytes bytes;
    dbwriter::appendRecordHeader(bytes, tag, headerLength);
    append(bytes, children);
    if (totalLengthAt8)
        dbwriter::finishRecord(bytes, 0);
    applyPatches(bytes, fields);
    return bytes;
}

Bytes stringObject(std::int32_t type, std::u16string_view text, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendStringObject(bytes, type, text);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes plainObject(std::int32_t type, std::int32_t totalLength, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendPlainObject(bytes, type, totalLength);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes track(std::int32_t id, const std::vector<Bytes> &objects, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendTrackHeader(bytes, id, count32(objects.size()));
    return finished(std::move(bytes), objects, patches);
}

Bytes trackList(const std::vector<Bytes> &tracks, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendTrackList(bytes, count32(tracks.size()));
    appendAll(bytes, tracks);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes playlistItem(std::int32_t trackId, bool withObject, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendPlaylistItem(bytes, trackId, withObject);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes playlist(std::optional<std::u16string> title, const std::vector<Bytes> &items, bool master,
               const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendPlaylistHeader(bytes, title ? 1 : 0, count32(items.size()), master);
    if (title)
        dbwriter::appendStringObject(bytes, 1, *title);
    return finished(std::move(bytes), items, patches);
}

Bytes playlistList(const std::vector<Bytes> &playlists, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendPlaylistList(bytes, count32(playlists.size()));
    appendAll(bytes, playlists);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes section(std::int32_t type, const Bytes &child, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendSectionHeader(bytes, type);
    return finished(std::move(bytes), {child}, patches);
}

Bytes database(const std::vector<Bytes> &sections, const Patches &patches)
{
    Bytes bytes;
    dbwriter::appendDatabaseHeader(bytes, count32(sections.size()));
    return finished(std::move(bytes), sections, patches);
}

Bytes zlibStream(std::span<const std::uint8_t> data, int level)
{
    Bytes packed;
    dbwriter::appendZlibStream(packed, data, level);
    return packed;
}

Bytes compress(const Bytes &plainDatabase)
{
    return dbwriter::compress(plainDatabase, Z_DEFAULT_COMPRESSION);
}

void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

SongSpec songSpec(std::int32_t id, std::u16string title, std::u16string album, std::u16string artist,
                  std::u16string fileType)
{
    SongSpec song;
    song.id = id;
    song.title = std::move(title);
    song.album = std::move(album);
    song.artist = std::move(artist);
    song.fileType = std::move(fileType);
    return song;
}

std::vector<Bytes> songObjects(const SongSpec &song)
{
    std::vector<Bytes> objects;
    for (const auto &[type, text] : dbwriter::kSongFields)
        if (!(song.*text).empty())
            objects.push_back(stringObject(type, song.*text));
    return objects;
}

Bytes plainDatabase(const LibrarySpec &library)
{
    return dbwriter::plainDatabase(library);
}

Bytes compressedDatabase(const LibrarySpec &library)
{
    return dbwriter::compressedDatabase(library, Z_DEFAULT_COMPRESSION);
}

} // namespace testsupport
