#include "RunPlaylists.h"

#include <filesystem>
#include <unordered_map>
#include <vector>

#include "library/iPadcomponent.h"
#include "platform/LocalText.h"

namespace core {

namespace {

// path as seen from folder, "/"-separated.
std::string RelativeTo(const std::string &path, const std::string &folder)
{
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    if (path.starts_with(prefix))
        return path.substr(prefix.size());
    return std::filesystem::path(path).lexically_relative(folder).generic_string();
}

} // namespace

TPlaylistsWritten WriteRunPlaylists(std::span<const TCopyEntry> entries, const std::string &folder,
                                    const TiPad &library)
{
    // Where ids repeat, the last song in library order, as the window finds it.
    std::unordered_map<std::int32_t, const TSong *> songs;
    songs.reserve(entries.size());
    for (const TCopyEntry &entry : entries)
        songs.emplace(entry.SongId, nullptr);
    for (const TSong &song : library.GetSongs()) {
        if (const auto found = songs.find(song.SongId); found != songs.end())
            found->second = &song;
    }
    // Every name a song of the run has: the one the run gave it and the
    // one a file on the drive moved it on to.
    std::vector<std::string> songPaths;
    songPaths.reserve(entries.size() * 2);
    TPlacedSongs placed;
    for (const TCopyEntry &entry : entries) {
        songPaths.push_back(RelativeTo(entry.Planned, folder));
        songPaths.push_back(RelativeTo(entry.Target, folder));
        if (entry.Outcome != TCopyOutcome::Copied && entry.Outcome != TCopyOutcome::AlreadyThere)
            continue;
        TPlacedSong &song = placed[entry.SongId];
        song.RelativePath = RelativeTo(entry.Target, folder);
        song.Title = entry.Title;
        if (const TSong *known = songs[entry.SongId]) {
            song.Artist = platform::utf16ToLocal(known->Artist);
            song.DurationMs = known->Details.DurationMs;
        }
    }
    return WritePlaylists(folder, library.GetPlaylists(), placed, songPaths);
}

} // namespace core
