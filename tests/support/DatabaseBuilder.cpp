/*
 * Assembles binary music databases as byte vectors, innermost records first. plainDatabase turns a
 * described library into string objects, tracks, items and lists, wraps these in two sections and
 * hands them to database, which puts the header in front. Lengths and counts are computed from
 * finished children, so a child must be complete before its parent is built. Caller patches go on
 * after that and may contradict the computed values. compress starts from the finished plain bytes
 * and deflates what follows the header.
 */
#include "DatabaseBuilder.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr std::int32_t kObjectHeader = 24;
constexpr std::int32_t kStringOffset = 40;
constexpr std::int32_t kTrackHeader = 0x184;
constexpr std::int32_t kListHeader = 0x5C;
constexpr std::int32_t kItemHeader = 0x4C;
constexpr std::int32_t kPlaylistHeader = 0x6C;
constexpr std::int32_t kSectionHeader = 0x60;
constexpr std::int32_t kDatabaseHeader = 0xBC;
constexpr std::int32_t kPositionObject = 100;

void append(Bytes &to, const Bytes &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

Bytes concat(const std::vector<Bytes> &parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        append(all, part);
    return all;
}

void applyPatches(Bytes &bytes, const Patches &patches)
{
    for (const auto &[offset, value] : patches)
        patch(bytes, offset, value);
}

std::int32_t size32(const Bytes &bytes)
{
    return static_cast<std::int32_t>(bytes.size());
}

} // namespace

// Shifts out the lowest byte first, whatever the host's byte order: 0x184 becomes 84 01 00 00.
// Negative offsets are refused before the cast to size_t, and four bytes must fit, so in a 24-byte
// buffer offset 20 is accepted and 21 throws.
void patch(Bytes &bytes, std::int32_t offset, std::int32_t value)
{
    if (offset < 0 || static_cast<std::size_t>(offset) + 4 > bytes.size())
        throw std::out_of_range("patch outside the record");
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes record(const char (&tag)[5], std::int32_t headerLength, const Patches &fields, const Bytes &children,
             bool totalLengthAt8)
{
    Bytes bytes(static_cast<std::size_t>(headerLength), 0);
    std::memcpy(bytes.data(), tag, 4);
    patch(bytes, 4, headerLength);
    if (totalLengthAt8)
        patch(bytes, 8, headerLength + size32(children));
    // Comes after the two lengths, so a field at 4 or 8 replaces them, and before the children, so
    // field offsets reach header bytes but no child.
    applyPatches(bytes, fields);
    append(bytes, children);
    return bytes;
}

Bytes stringObject(std::int32_t type, std::u16string_view text, const Patches &patches)
{
    Bytes bytes(kStringOffset, 0);
    std::memcpy(bytes.data(), "mhod", 4);
    // Counts UTF-16 code units, two bytes each: "ab" gives 4 and a total length of 44, while a
    // surrogate pair takes 4 bytes by itself.
    const auto textBytes = static_cast<std::int32_t>(text.size() * 2);
    patch(bytes, 4, kObjectHeader);
    patch(bytes, 8, kStringOffset + textBytes);
    patch(bytes, 12, type);
    patch(bytes, 24, 1); // position / encoding: UTF-16
    patch(bytes, 28, textBytes);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    applyPatches(bytes, patches);
    return bytes;
}

Bytes plainObject(std::int32_t type, std::int32_t totalLength, const Patches &patches)
{
    // The buffer holds at least the 24-byte header even for a smaller totalLength; the field at 8
    // still gets the requested number, so 10 yields 24 bytes that claim to be 10.
    Bytes bytes(static_cast<std::size_t>(std::max(totalLength, kObjectHeader)), 0);
    std::memcpy(bytes.data(), "mhod", 4);
    patch(bytes, 4, kObjectHeader);
    patch(bytes, 8, totalLength);
    patch(bytes, 12, type);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes track(std::int32_t id, const std::vector<Bytes> &objects, const Patches &patches)
{
    Bytes bytes = record("mhit", kTrackHeader,
                         {{12, static_cast<std::int32_t>(objects.size())}, {16, id}, {20, 1}},
                         concat(objects));
    // Runs on the whole record, children included: offset 0x190 (0x184 + 12) is the type of the
    // first object, if there is one.
    applyPatches(bytes, patches);
    return bytes;
}

Bytes trackList(const std::vector<Bytes> &tracks, const Patches &patches)
{
    Bytes bytes = record("mhlt", kListHeader, {{8, static_cast<std::int32_t>(tracks.size())}}, concat(tracks), false);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes playlistItem(std::int32_t trackId, bool withObject, const Patches &patches)
{
    Bytes bytes = record("mhip", kItemHeader, {{12, withObject ? 1 : 0}, {24, trackId}}, {});
    // Patched before the object is appended, so patches reach the item's own 0x4C bytes and an
    // offset beyond them throws.
    applyPatches(bytes, patches);
    if (withObject)
        append(bytes, plainObject(kPositionObject, 44));
    return bytes;
}

Bytes playlist(std::optional<std::u16string> title, const std::vector<Bytes> &items, bool master,
               const Patches &patches)
{
    Bytes children;
    // A title that is present but empty still gets its object and a count of 1 at offset 12.
    if (title)
        children = stringObject(1, *title);
    append(children, concat(items));
    Bytes bytes = record("mhyp", kPlaylistHeader,
                         {{12, title ? 1 : 0}, {16, static_cast<std::int32_t>(items.size())}, {20, master ? 1 : 0}},
                         children);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes playlistList(const std::vector<Bytes> &playlists, const Patches &patches)
{
    Bytes bytes = record("mhlp", kListHeader, {{8, static_cast<std::int32_t>(playlists.size())}},
                         concat(playlists), false);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes section(std::int32_t type, const Bytes &child, const Patches &patches)
{
    Bytes bytes = record("mhsd", kSectionHeader, {{12, type}}, child);
    applyPatches(bytes, patches);
    return bytes;
}

Bytes database(const std::vector<Bytes> &sections, const Patches &patches)
{
    Bytes bytes = record("mhbd", kDatabaseHeader,
                         {{12, 1}, {16, 0x19}, {20, static_cast<std::int32_t>(sections.size())}, {32, 2}},
                         concat(sections));
    applyPatches(bytes, patches);
    return bytes;
}

Bytes zlibStream(std::span<const std::uint8_t> data, int level)
{
    // compressBound gives the worst-case size; compress2 overwrites packedSize with the length
    // really used, to which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    packed.resize(packedSize);
    return packed;
}

Bytes compress(const Bytes &plainDatabase)
{
    // The split point comes from the header length field at 4, so a patched length moves it; it
    // must lie within the input. The header is copied unchanged, so its total length at 8 still
    // counts the uncompressed bytes.
    std::int32_t headerLength = 0;
    std::memcpy(&headerLength, plainDatabase.data() + 4, 4);
    const auto header = std::span(plainDatabase).first(static_cast<std::size_t>(headerLength));
    Bytes bytes(header.begin(), header.end());
    append(bytes, zlibStream(std::span(plainDatabase).subspan(header.size()), Z_DEFAULT_COMPRESSION));
    return bytes;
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

// Leaves empty fields out, so the object count that track derives equals the number of filled
// fields: a songSpec with its four texts set gives types 1, 3, 4 and 6 and a count of 4.
std::vector<Bytes> songObjects(const SongSpec &song)
{
    const std::pair<std::int32_t, const std::u16string *> fields[] = {
        {1, &song.title},   {2, &song.location},   {3, &song.album},     {4, &song.artist},
        {5, &song.genre},   {6, &song.fileType},   {7, &song.eqSetting}, {8, &song.comment},
        {12, &song.composer}, {13, &song.grouping},
    };
    std::vector<Bytes> objects;
    for (const auto &[type, text] : fields)
        if (!text->empty())
            objects.push_back(stringObject(type, *text));
    return objects;
}

Bytes plainDatabase(const LibrarySpec &library)
{
    std::vector<Bytes> tracks;
    std::vector<Bytes> masterItems;
    tracks.reserve(library.songs.size());
    for (const SongSpec &song : library.songs) {
        tracks.push_back(track(song.id, songObjects(song)));
        masterItems.push_back(playlistItem(song.id));
    }
    std::vector<Bytes> playlists{playlist(u"Library", masterItems, true)};
    for (const PlaylistSpec &described : library.playlists) {
        std::vector<Bytes> items;
        // Ids are taken as given: one without a song, or one listed twice, is written just the
        // same.
        for (std::int32_t id : described.items)
            items.push_back(playlistItem(id));
        playlists.push_back(playlist(described.name, items));
    }
    return database({section(1, trackList(tracks)), section(2, playlistList(playlists))});
}

Bytes compressedDatabase(const LibrarySpec &library)
{
    return compress(plainDatabase(library));
}

} // namespace testsupport
