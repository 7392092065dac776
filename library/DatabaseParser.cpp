/*
 * Turns a database image into songs and playlists: WalkSections finds the sections once, then
 * ReadTracks and ReadPlaylists each start from the entry of their type. Neither depends on the
 * other, so playlists are read even when the track section is missing.
 */
#include "DatabaseParser.h"

#include "ByteReader.h"
#include "PlaylistReader.h"
#include "SectionTable.h"
#include "TrackReader.h"

namespace library {
namespace {

constexpr std::int32_t kTrackSection = 1;
constexpr std::int32_t kPlaylistSection = 2;
constexpr std::int32_t kSecondPlaylistSection = 3;

} // namespace

ParsedLibrary ParseDatabase(std::span<const std::uint8_t> image, PlaylistSection playlistSection,
                            std::size_t loadBytes)
{
    const ByteReader reader(image);
    const SectionTable sections = WalkSections(reader);
    ParsedLibrary parsed;
    if (const TSectionEntry *tracks = sections.find(kTrackSection)) {
        TrackRead read = ReadTracks(reader, *tracks, loadBytes);
        parsed.songs = std::move(read.songs);
        parsed.songsLeftOut = read.songsLeftOut;
    }

    const TSectionEntry *playlists = sections.find(kPlaylistSection);
    // The fallback needs type 2 to be absent: a type-2 section without playlists is still the one
    // used.
    if (!playlists && playlistSection == PlaylistSection::TypeTwoElseThree)
        playlists = sections.find(kSecondPlaylistSection);
    if (playlists)
        parsed.playlists = ReadPlaylists(reader, *playlists);
    return parsed;
}

} // namespace library
