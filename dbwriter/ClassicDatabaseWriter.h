#pragma once

#include "ClassicLibrary.h"
#include "ClassicRecords.h"

// Writes a whole library as a classic music database. Plain functions;
// thread-safe. They throw std::length_error for a library that does not fit
// the form (2 GiB) and std::bad_alloc when memory runs out.
namespace dbwriter {

// The data object type of each text of a song, in the order written.
struct SongField {
    std::int32_t type;
    std::u16string Song::*text;
};
inline constexpr SongField kSongFields[] = {
    {1, &Song::title},     {2, &Song::location}, {3, &Song::album},     {4, &Song::artist},
    {5, &Song::genre},     {6, &Song::fileType}, {7, &Song::eqSetting}, {8, &Song::comment},
    {12, &Song::composer}, {13, &Song::grouping},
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

} // namespace dbwriter
