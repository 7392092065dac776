#include "iPadcomponent.h"

#include "platform/DataFolder.h"
#include "platform/LocalText.h"
#include "CategoryList.h"
#include "CompressedDatabase.h"
#include "DatabaseParser.h"
#include "MappedFile.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace {

constexpr std::string_view kPlainCopy = platform::kPlainCopyName;
constexpr std::string_view kCompressedCopy = platform::kCompressedCopyName;

} // namespace

void TiPad::SetDataFolder(std::string folder)
{
    DataFolder = std::move(folder);
}

void TiPad::LoadDatabase()
{
    LoadDatabaseFile(std::filesystem::path(DataFolder) / std::string(kPlainCopy));
}

void TiPad::LoadCompressedDatabase()
{
    LoadCompressedDatabaseFile(std::filesystem::path(DataFolder) / std::string(kCompressedCopy));
}

bool TiPad::LoadDatabaseFile(const std::filesystem::path &file)
{
    // The mapping lives only for this parse: the library keeps copies of its texts.
    const auto content = library::MappedFile::open(file);
    if (!content || content->bytes().empty())
        return false;
    LoadDatabaseBytes(content->bytes());
    return true;
}

bool TiPad::LoadCompressedDatabaseFile(const std::filesystem::path &file)
{
    std::optional<library::ImageBuffer> image;
    {
        const auto content = library::MappedFile::open(file);
        if (!content || content->bytes().empty())
            return false;
        image.emplace(library::ExpandCompressedDatabase(content->bytes()));
    }
    // The file is let go before the parse: a stored copy, as the connector
    // writes it, is as large as its image and would be held twice.
    Adopt(library::ParseDatabase(image->bytes(), library::PlaylistSection::TypeTwoElseThree));
    return true;
}

void TiPad::LoadDatabaseBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    Adopt(library::ParseDatabase(bytes, library::PlaylistSection::TypeTwo));
}

void TiPad::LoadCompressedDatabaseBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    // Inflate before touching the library, so that a file that does not
    // decode leaves the previous library in place.
    const library::ImageBuffer image = library::ExpandCompressedDatabase(bytes);
    Adopt(library::ParseDatabase(image.bytes(), library::PlaylistSection::TypeTwoElseThree));
}

void TiPad::Adopt(library::ParsedLibrary &&parsed)
{
    Songs = std::move(parsed.songs);
    Playlists = std::move(parsed.playlists);
    SongsLeftOut = parsed.songsLeftOut;
}

std::int32_t TiPad::GetSongCount() const
{
    return static_cast<std::int32_t>(Songs.size());
}

TSong TiPad::GetSong(std::int32_t index) const
{
    if (index < 0)
        throw std::out_of_range("song index out of range");
    return Songs.at(static_cast<std::size_t>(index));
}

bool TiPad::FindSongById(std::int32_t id, TSong &song) const
{
    // Ids need not be unique: the last song with the id wins.
    for (auto it = Songs.rbegin(); it != Songs.rend(); ++it) {
        if (it->SongId == id) {
            song = *it;
            return true;
        }
    }
    return false;
}

std::vector<std::string> TiPad::CategoryOf(std::u16string TSong::*field, bool skipEmpty) const
{
    // Convert each distinct text once; most songs repeat an album or artist.
    std::unordered_set<std::u16string_view> seen;
    std::vector<std::string> texts;
    for (const TSong &song : Songs) {
        const std::u16string &text = song.*field;
        if (skipEmpty && text.empty())
            continue;
        if (seen.insert(text).second)
            texts.push_back(platform::utf16ToLocal(text));
    }
    return library::SortedCategoryList(std::move(texts));
}

std::vector<std::string> TiPad::GetAlbums() const
{
    return CategoryOf(&TSong::Album, true);
}

std::vector<std::string> TiPad::GetArtists() const
{
    return CategoryOf(&TSong::Artist, true);
}

std::vector<std::string> TiPad::GetFileTypes() const
{
    return CategoryOf(&TSong::FileType, false);
}

std::vector<std::string> TiPad::GetPlaylistNames() const
{
    std::vector<std::string> names;
    names.reserve(Playlists.size());
    for (const Tplaylist &playlist : Playlists)
        names.push_back(playlist.Name);
    return library::SortedCategoryList(std::move(names));
}

std::int32_t TiPad::GetPlaylistCount() const
{
    return static_cast<std::int32_t>(Playlists.size());
}

Tplaylist TiPad::GetPlaylist(std::int32_t index) const
{
    if (index < 0)
        throw std::out_of_range("playlist index out of range");
    return Playlists.at(static_cast<std::size_t>(index));
}
