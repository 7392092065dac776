#pragma once

#include <cstdint>
#include <optional>

// The classic database counts time in seconds since 1904-01-01 00:00 UTC in
// 32 bits, with 0 for "unknown"; its last second falls in February 2040.
namespace library {

inline constexpr std::int64_t kUnixTimeOf1904 = -2082844800;

// The device time of a Unix time; 0 (unknown) for none, for 1970-01-01 and
// before (what a library that never set the date holds) and for a time the
// 32 bits cannot hold.
constexpr std::uint32_t DeviceTimeFromUnix(std::optional<std::int64_t> unixTime)
{
    if (!unixTime || *unixTime <= 0 || *unixTime - kUnixTimeOf1904 > std::int64_t{UINT32_MAX})
        return 0;
    return static_cast<std::uint32_t>(*unixTime - kUnixTimeOf1904);
}

// The Unix time of a known device time (not 0).
constexpr std::int64_t UnixTimeFromDevice(std::uint32_t deviceTime)
{
    return std::int64_t{deviceTime} + kUnixTimeOf1904;
}

// A current iPad's own library counts seconds since 2001-01-01 00:00 UTC.
inline constexpr std::int64_t kUnixTimeOf2001 = 978307200;

// The device time of a time counted from 2001; 0 (unknown) for none, for
// 2001-01-01 00:00 and before (what a library that never set the date
// holds) and for a time the 32 bits cannot hold.
constexpr std::uint32_t DeviceTimeFrom2001(std::optional<std::int64_t> seconds)
{
    if (!seconds || *seconds <= 0 || *seconds > std::int64_t{UINT32_MAX})
        return 0;
    return DeviceTimeFromUnix(*seconds + kUnixTimeOf2001);
}

// The seconds since 2001 of a known device time (not 0).
constexpr std::int64_t SecondsSince2001FromDevice(std::uint32_t deviceTime)
{
    return UnixTimeFromDevice(deviceTime) - kUnixTimeOf2001;
}

} // namespace library
