#pragma once

#include <cstdint>

// The numbers a track record of the classic database holds in its header,
// beside the texts of its data objects; 0 (false) where the database does
// not say. Plain integers, so that a song of a large library stays small.
struct TrackDetails {
    std::uint32_t FileSize = 0;    // bytes of the song's file on the device
    std::uint32_t DurationMs = 0;  // playing time in milliseconds
    std::uint32_t TrackNumber = 0;
    std::uint32_t TrackCount = 0;
    std::uint32_t DiscNumber = 0;
    std::uint32_t DiscCount = 0;
    std::uint32_t Year = 0;
    std::uint32_t BitRate = 0;     // kbit/s
    std::uint32_t PlayCount = 0;
    // Seconds since 1904-01-01 00:00 UTC, the classic database's own clock
    // (see DeviceTime.h); 0: unknown.
    std::uint32_t DateAdded = 0;
    std::uint8_t Rating = 0;       // stars × 20 (0 to 100)
    bool Compilation = false;

    bool operator==(const TrackDetails &) const = default;
};

// Where the track record keeps them, counted from the record's start. A field
// that its declared header length does not reach is absent.
namespace trackfield {

struct Word {
    std::int32_t offset;
    std::uint32_t TrackDetails::*field;
};

inline constexpr std::int32_t kCompilation = 30; // one byte, non-zero: part of a compilation
inline constexpr std::int32_t kRating = 31;      // one byte
// Little-endian 32-bit fields.
inline constexpr Word kWords[] = {
    {36, &TrackDetails::FileSize},    {40, &TrackDetails::DurationMs}, {44, &TrackDetails::TrackNumber},
    {48, &TrackDetails::TrackCount},  {52, &TrackDetails::Year},       {56, &TrackDetails::BitRate},
    {80, &TrackDetails::PlayCount},   {92, &TrackDetails::DiscNumber}, {96, &TrackDetails::DiscCount},
    {104, &TrackDetails::DateAdded},
};
// The album artist is a string data object of this type.
inline constexpr std::int32_t kAlbumArtistType = 22;

} // namespace trackfield
