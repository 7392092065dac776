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

} // namespace library
