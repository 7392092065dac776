#pragma once

#include <cstdint>
#include <string>

namespace core {

// How a playing time of an hour or more reads.
enum class DurationHours {
    InMinutes, // "75:03": what scripts reading corvisk-copy --list expect
    Separate,  // "1:15:03": what a person reads in the song grid
};

// A playing time as "m:ss", whole seconds (cut, not rounded); an hour or more
// as hours says; empty for 0, which the database uses for "unknown".
// Thread-safe.
std::string DurationText(std::uint32_t milliseconds, DurationHours hours = DurationHours::InMinutes);

// Whole seconds as a clock shows them: "0:35", "12:05", "1:02:03".
// Thread-safe.
std::string ClockText(std::uint64_t seconds);

} // namespace core
