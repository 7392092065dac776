#include "PlaylistFiles.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <QString>

#include "CopyLayout.h"
#include "CopyNaming.h"
#include "RunNames.h"
#include "library/iPadcomponent.h"
#include "platform/AtomicFile.h"
#include "platform/LocalText.h"

namespace core {

namespace {

constexpr std::string_view kExtension = ".m3u8";
constexpr std::string_view kUntitledName = "Playlist";

// The file name of each playlist in folder, in library order. A name that a
// song has there or that an earlier playlist has (case aside) takes the
// first free number; its own, unnumbered name goes first to whichever
// playlist has it, so "A", "A", "A(1)" gives "A(2)" to the second "A".
std::vector<std::string> PlaylistFileNames(std::string_view folder, std::span<const Tplaylist> playlists,
                                           std::span<const std::string> songPaths)
{
    TRunNames taken;
    for (const std::string &path : songPaths)
        taken.Claim(folder, path);
    std::vector<std::string> names;
    std::vector<std::size_t> numbered;
    for (const Tplaylist &playlist : playlists) {
        const std::string base = AvoidDeviceName(CleanPathComponent(playlist.Name));
        names.push_back(FitFileName(base.empty() ? kUntitledName : base, kExtension));
        if (!taken.Claim(folder, names.back()))
            numbered.push_back(names.size() - 1);
    }
    for (const std::size_t index : numbered)
        names[index] = taken.ClaimPath(folder, names[index]);
    return names;
}

// The placed song an entry lists, or nullptr: not placed, or at a path no
// line of a playlist file can name.
const TPlacedSong *ListedSong(std::int32_t songId, const TPlacedSongs &placed)
{
    const auto found = placed.find(songId);
    if (found == placed.end())
        return nullptr;
    const std::string &path = found->second.RelativePath;
    return path.empty() || path.find_first_of("\r\n") != std::string::npos ? nullptr : &found->second;
}

// text as one line of valid UTF-8: a line break inside it would end the
// #EXTINF line and make the rest a path.
std::string OneLine(const std::string &text)
{
    QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line.toUtf8().toStdString();
}

std::string EntryTitle(const TPlacedSong &song)
{
    if (song.Artist.empty() || song.Title.empty())
        return OneLine(song.Artist.empty() ? song.Title : song.Artist);
    return OneLine(song.Artist) + " - " + OneLine(song.Title);
}

std::string EntrySeconds(std::uint32_t durationMs)
{
    if (durationMs == 0)
        return "-1";
    // 64 bits: the largest duration plus the half second does not fit in 32.
    return std::to_string((std::uint64_t{durationMs} + 500) / 1000);
}

std::string EntryPath(const std::string &relativePath)
{
    return relativePath.starts_with('#') ? "./" + relativePath : relativePath;
}

bool ListsAnySong(const Tplaylist &playlist, const TPlacedSongs &placed)
{
    return std::any_of(playlist.Items.begin(), playlist.Items.end(),
                       [&placed](std::int32_t songId) { return ListedSong(songId, placed) != nullptr; });
}

// Why nothing may be written at file, or empty: a folder or a special file
// stands there, which a rename would take the place of.
std::string Obstacle(const std::filesystem::path &file)
{
    std::error_code error;
    const auto type = std::filesystem::symlink_status(file, error).type();
    switch (type) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::symlink:
        return {};
    case std::filesystem::file_type::directory:
        return std::make_error_code(std::errc::is_a_directory).message();
    default:
        return error ? error.message() : "not a regular file";
    }
}

} // namespace

std::string PlaylistText(const Tplaylist &playlist, const TPlacedSongs &placed)
{
    std::string text = "#EXTM3U\n";
    for (const std::int32_t songId : playlist.Items) {
        const TPlacedSong *song = ListedSong(songId, placed);
        if (song == nullptr)
            continue;
        text += "#EXTINF:" + EntrySeconds(song->DurationMs) + "," + EntryTitle(*song) + "\n";
        text += EntryPath(song->RelativePath) + "\n";
    }
    return text;
}

TPlaylistsWritten WritePlaylists(const std::string &folder, std::span<const Tplaylist> playlists,
                                 const TPlacedSongs &placed, std::span<const std::string> songPaths)
{
    TPlaylistsWritten written;
    const std::vector<std::string> names = PlaylistFileNames(folder, playlists, songPaths);
    for (std::size_t index = 0; index < playlists.size(); ++index) {
        if (!ListsAnySong(playlists[index], placed))
            continue;
        const std::filesystem::path file = std::filesystem::path(folder) / names[index];
        std::string problem = Obstacle(file);
        if (problem.empty()) {
            if (const int error = platform::writeFileAtomically(file, PlaylistText(playlists[index], placed)))
                problem = std::generic_category().message(error);
        }
        if (problem.empty())
            written.Files.push_back(file.string());
        else
            written.Problems.push_back(file.string() + ": " + problem);
    }
    return written;
}

} // namespace core
