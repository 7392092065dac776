#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "library/TrackDetails.h"

// The records of the classic music database, appended one after another to a
// byte buffer. A record with children is written as its header first; once
// its children follow, finishRecord sets its total length. All integers are
// 32-bit little-endian. Plain functions on the caller's buffer; thread-safe.
namespace dbwriter {

using Bytes = std::vector<std::uint8_t>;

// Header lengths as a syncing computer writes them; readers take them from
// the records, so only the fields below are fixed.
inline constexpr std::int32_t kDatabaseHeader = 0xBC;
inline constexpr std::int32_t kSectionHeader = 0x60;
inline constexpr std::int32_t kListHeader = 0x5C;
inline constexpr std::int32_t kTrackHeader = 0x184;
inline constexpr std::int32_t kPlaylistHeader = 0x6C;
inline constexpr std::int32_t kItemHeader = 0x4C;
inline constexpr std::int32_t kObjectHeader = 24;
inline constexpr std::int32_t kStringOffset = 40;
inline constexpr std::int32_t kPositionObjectType = 100;
inline constexpr std::int32_t kPositionObjectLength = 44;

// Writes value little-endian at offset; the buffer must already hold it
// (throws std::out_of_range otherwise).
void putInt32(Bytes &bytes, std::size_t offset, std::int32_t value);

// Appends tag, headerLength at 4 and zeros up to headerLength (at least 12).
// Returns the record's start, for finishRecord and for fields set later.
std::size_t appendRecordHeader(Bytes &out, const char (&tag)[5], std::int32_t headerLength);
// Sets the total length at 8 of the record starting at start: everything from
// there to the end of out. Throws std::length_error past 2 GiB, which no
// reader of this form can address.
void finishRecord(Bytes &out, std::size_t start);

// Section count at 20; finish it when its sections are written.
std::size_t appendDatabaseHeader(Bytes &out, std::int32_t sectionCount);
// Type at 12 (1 tracks, 2 playlists); finish it after its list.
std::size_t appendSectionHeader(Bytes &out, std::int32_t type);
// List records hold their count at 8 and need no finishing.
void appendTrackList(Bytes &out, std::int32_t trackCount);
void appendPlaylistList(Bytes &out, std::int32_t playlistCount);
// Object count at 12, id at 16, the details where TrackDetails.h places
// them; finish it after its data objects.
std::size_t appendTrackHeader(Bytes &out, std::int32_t id, std::int32_t objectCount,
                              const TrackDetails &details = {});
// Object count at 12, item count at 16, master flag at 20; finish it after
// its data objects and items.
std::size_t appendPlaylistHeader(Bytes &out, std::int32_t objectCount, std::int32_t itemCount, bool master);
// A playlist item for trackId (at 24); its total length covers only itself.
// withObject: followed by the item's position data object.
void appendPlaylistItem(Bytes &out, std::int32_t trackId, bool withObject);
// A string data object: string length at 28, UTF-16LE text at 40.
void appendStringObject(Bytes &out, std::int32_t type, std::u16string_view text);
// A data object without a string, zero-filled to totalLength bytes (at least
// its header).
void appendPlainObject(Bytes &out, std::int32_t type, std::int32_t totalLength);

} // namespace dbwriter
