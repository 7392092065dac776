#pragma once

#include "library/iPadcomponent.h"

// Runs every query of a loaded library, so that whatever a damaged database
// produced also goes through text conversion and collation.
inline void ExerciseQueries(const TiPad &ipad)
{
    TSong song;
    for (std::int32_t i = 0; i < ipad.GetSongCount(); ++i)
        ipad.FindSongById(ipad.GetSong(i).SongId, song);
    for (std::int32_t i = 0; i < ipad.GetPlaylistCount(); ++i)
        ipad.GetPlaylist(i);
    ipad.GetAlbums();
    ipad.GetArtists();
    ipad.GetFileTypes();
    ipad.GetPlaylistNames();
}
