#pragma once

#include "LibraryLimits.h"
#include "iPadcomponent.h"

#include <cstdint>
#include <span>
#include <vector>

namespace library {

// Which section the playlists come from: the plain form reads only the
// type-2 section; the compressed form falls back to type 3 when the image
// has no type-2 section.
enum class PlaylistSection { TypeTwo, TypeTwoElseThree };

struct ParsedLibrary {
    std::vector<TSong> songs;
    std::size_t songsLeftOut = 0; // songs whose texts passed the load's budget
    std::vector<Tplaylist> playlists;
};

// Walks the sections of a database image and reads its songs (type-1
// section) and playlists. A missing section yields no songs or no
// playlists; damaged records end their reader quietly (see TrackReader.h,
// PlaylistReader.h): whatever image holds, it throws nothing but
// std::bad_alloc. The songs' texts stay within what loadBytes leaves
// beside the image (see TrackReader.h). Thread-safe.
ParsedLibrary ParseDatabase(std::span<const std::uint8_t> image, PlaylistSection playlistSection,
                            std::size_t loadBytes = kMaxLoadBytes);

} // namespace library
