#pragma once

#include <functional>
#include <span>

#include "ClassicLibrary.h"
#include "ClassicRecords.h"

// Writes a whole library as a classic music database. Plain functions;
// thread-safe. They throw std::length_error for a library that does not fit
// the form (2 GiB) and std::bad_alloc when memory runs out.
namespace dbwriter {

// The data object type of each text of a song, in the order written.
struct SongField {
    std::int32_t type;
    SharedText Song::*text;
};
inline constexpr SongField kSongFields[] = {
    {1, &Song::title},     {2, &Song::location}, {3, &Song::album},     {4, &Song::artist},
    {5, &Song::genre},     {6, &Song::fileType}, {7, &Song::eqSetting}, {8, &Song::comment},
    {12, &Song::composer}, {13, &Song::grouping}, {trackfield::kAlbumArtistType, &Song::albumArtist},
};

// The data objects of a song: one string object per non-empty field, in the
// order of kSongFields.
void appendSongObjects(Bytes &out, const Song &song);
std::int32_t songObjectCount(const Song &song);

// The plain form: a track section (type 1) and a playlist section (type 2)
// holding a master playlist "Library" of every song, then the playlists.
// Every playlist item carries its position data object.
Bytes plainDatabase(const Library &library);

// The compressed form of a plain database: its header as is, the rest as one
// zlib stream at the given zlib level (0 to 9, or -1 for zlib's default).
// plainDatabase must hold at least its header.
Bytes compress(const Bytes &plainDatabase, int level);

Bytes compressedDatabase(const Library &library, int level);

// The compressed form handed to sink piece by piece, in order, so that
// neither form is ever held whole. sink may throw; nothing follows then.
void writeCompressedDatabase(const Library &library, int level,
                             const std::function<void(std::span<const std::uint8_t>)> &sink);

// What a reader of the classic form takes at most: songs, playlists (besides
// the master one) and bytes of the plain database.
struct Limits {
    std::size_t songs = 0;
    std::size_t playlists = 0;
    std::size_t databaseBytes = 0;
};
// What fitToLimits left out: songs, whole playlists, and playlist entries
// (of kept and of left-out playlists alike).
struct LeftOut {
    std::size_t songs = 0;
    std::size_t playlists = 0;
    std::size_t entries = 0;
    bool any() const { return songs != 0 || playlists != 0 || entries != 0; }
};
// Cuts library to what fits limits, keeping its start: the songs in order
// while they and their master playlist entries fit, then the playlists in
// order while they fit, the first that does not with the entries that do;
// entries of songs left out go too. A library whose empty form does not fit
// keeps nothing.
LeftOut fitToLimits(Library &library, const Limits &limits);

} // namespace dbwriter
