#pragma once

#include <span>
#include <string>

#include "CopyRun.h"
#include "PlaylistFiles.h"

class TiPad;

namespace core {

// The playlists of library written into folder for the songs of a run that
// are there now (copied or found there), as WritePlaylists writes them.
// entries are the run's (read in RunEnded), folder the one it copied into.
// No playlist file takes a name that a song of the run has.
// Any thread that owns the run.
TPlaylistsWritten WriteRunPlaylists(std::span<const TCopyEntry> entries, const std::string &folder,
                                    const TiPad &library);

} // namespace core
