#pragma once

// The iPad's playlists written beside the songs of a copy run, as .m3u8
// files (extended M3U, UTF-8) whose entries name the copies by their paths
// relative to the playlist file. No widgets; pure apart from WritePlaylists,
// which writes files. Any thread; nothing is kept between calls.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct Tplaylist;

namespace core {

// A song of the run that is now in the destination folder (copied, or there
// already).
struct TPlacedSong {
    std::string RelativePath;     // from the destination folder, "/"-separated, UTF-8
    std::string Artist, Title;    // UTF-8
    std::uint32_t DurationMs = 0; // 0: unknown
};

// The placed songs of a run by SongId.
using TPlacedSongs = std::unordered_map<std::int32_t, TPlacedSong>;

// The text of one playlist file: "#EXTM3U\n", then for each entry of the
// playlist, in its order, whose song is placed:
//   "#EXTINF:<seconds>,<artist> - <title>\n<relative path>\n"
// A song listed twice is listed twice; entries of songs not placed are left
// out, and so are songs whose path is empty or holds a line break, which no
// line of the file can name. Seconds are rounded to the nearest, -1 when the
// duration is unknown. Without an artist the title stands alone (and the
// artist without a title). Control characters and line separators in artist
// and title become blanks and malformed UTF-8 becomes U+FFFD, so each entry
// stays on its two lines. A path starting with "#", which a reader would take
// for a comment, gets "./" before it. Line ends "\n", no byte-order mark.
std::string PlaylistText(const Tplaylist &playlist, const TPlacedSongs &placed);

// What WritePlaylists did: the files written (full paths), and one text for
// each file that was not, naming it and the reason.
struct TPlaylistsWritten {
    std::vector<std::string> Files;
    std::vector<std::string> Problems;
};

// Writes into folder the file of every playlist with at least one entry
// PlaylistText lists. A file is named after its playlist, cleaned to a file
// name (of at most 255 bytes, ".m3u8" included); a name that cleans to
// nothing is "Playlist". songPaths are the paths, relative to folder, that
// the songs of the run were given; no playlist file takes one of them or the
// name of a folder on their way. Names are given over the whole library in
// its order, listed songs or not, so a second run of the same songs gives
// every playlist the same file: a playlist whose file name equals a song's
// or an earlier playlist's but for case (as FAT and NTFS compare) gets the
// first free "Name(1).m3u8", "Name(2).m3u8", ...
//
// Each file is written whole under a temporary name in folder and renamed
// over the old one: a file or link of that name is replaced whole, and a
// failure leaves it as it was. A folder or anything else that is not a
// regular file or a link at the name is left alone and is a problem. Never
// throws; the playlists are only read.
TPlaylistsWritten WritePlaylists(const std::string &folder, std::span<const Tplaylist> playlists,
                                 const TPlacedSongs &placed, std::span<const std::string> songPaths = {});

} // namespace core
