#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Writes music databases in both forms for tests, fuzz seeds and benchmarks.
// Records are built bottom-up as byte strings; every builder takes Patches,
// (offset, value) pairs written over the finished record, so a test can break
// any field of any record. Plain functions; thread-safe.
namespace testsupport {

using Bytes = std::vector<std::uint8_t>;
using Patches = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A record: tag, a header of headerLength bytes (length at 4, total length
// at 8, fields at their offsets, zeros elsewhere) and then its children.
// totalLengthAt8 = false for list records, whose offset 8 holds a count.
Bytes record(const char (&tag)[5], std::int32_t headerLength, const Patches &fields, const Bytes &children,
             bool totalLengthAt8 = true);

// A string data object: header 24, string length at 28, UTF-16LE text at 40,
// total length 40 + text bytes.
Bytes stringObject(std::int32_t type, std::u16string_view text, const Patches &patches = {});
// A data object that holds no string, zero-filled to totalLength bytes.
Bytes plainObject(std::int32_t type, std::int32_t totalLength, const Patches &patches = {});

// A track record (header 0x184 bytes) with its data objects; the object
// count at 12 is objects.size().
Bytes track(std::int32_t id, const std::vector<Bytes> &objects, const Patches &patches = {});
Bytes trackList(const std::vector<Bytes> &tracks, const Patches &patches = {});

// A playlist item for trackId, followed by its position data object when
// withObject; the item's total length covers only itself.
Bytes playlistItem(std::int32_t trackId, bool withObject = true, const Patches &patches = {});
// A playlist record: its title object (none when title is nullopt), then its
// items. master sets the master flag at 20 to 1.
Bytes playlist(std::optional<std::u16string> title, const std::vector<Bytes> &items, bool master = false,
               const Patches &patches = {});
Bytes playlistList(const std::vector<Bytes> &playlists, const Patches &patches = {});

Bytes section(std::int32_t type, const Bytes &child, const Patches &patches = {});
// The database header (0xBC bytes, section count at 20) followed by sections.
Bytes database(const std::vector<Bytes> &sections, const Patches &patches = {});

// data as one zlib stream (header, deflate data, Adler-32) at the given zlib
// compression level (0 to 9, or -1 for zlib's default).
Bytes zlibStream(std::span<const std::uint8_t> data, int level);
// The compressed form of a plain database: its header as is, the rest as one
// zlib stream at zlib's default level.
Bytes compress(const Bytes &plainDatabase);

// Writes value little-endian at offset, growing nothing (offset must lie inside).
void patch(Bytes &bytes, std::int32_t offset, std::int32_t value);
void writeFile(const std::string &path, const Bytes &bytes);

// A whole library described by value, for the common well-formed case.
struct SongSpec {
    std::int32_t id = 0;
    std::u16string title{}, location{}, album{}, artist{}, genre{}, fileType{}, comment{}, eqSetting{}, composer{},
        grouping{};
};
// A song with the fields that most tests vary; the others empty.
SongSpec songSpec(std::int32_t id, std::u16string title, std::u16string album, std::u16string artist,
                  std::u16string fileType);

struct PlaylistSpec {
    std::u16string name{};
    std::vector<std::int32_t> items{};
};
struct LibrarySpec {
    std::vector<SongSpec> songs;
    std::vector<PlaylistSpec> playlists; // written after a master playlist listing every song
};

// The data objects of a song: one string object per non-empty field.
std::vector<Bytes> songObjects(const SongSpec &song);
// A plain database: a track section (type 1) and a playlist section (type 2)
// holding the master playlist and then the playlists.
Bytes plainDatabase(const LibrarySpec &library);
Bytes compressedDatabase(const LibrarySpec &library);

} // namespace testsupport
