#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SharedText.h"
#include "library/TrackDetails.h"

// A whole library as the classic database holds it, described by value.
namespace dbwriter {

struct Song {
    std::int32_t id = 0;
    SharedText title{}, location{}, album{}, artist{}, genre{}, fileType{}, comment{}, eqSetting{}, composer{},
        grouping{}, albumArtist{};
    TrackDetails details{}; // 0: unknown
};

struct Playlist {
    std::u16string name{};
    std::vector<std::int32_t> items{}; // song ids, in playing order
};

struct Library {
    std::vector<Song> songs;
    std::vector<Playlist> playlists; // written after a master playlist listing every song
};

} // namespace dbwriter
