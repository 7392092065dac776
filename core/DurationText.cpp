/*
 * Formats playing times as clock text, cutting milliseconds to whole seconds first.
 */
#include "DurationText.h"

#include <cinttypes>
#include <cstdio>

namespace core {

std::string DurationText(std::uint32_t milliseconds, DurationHours hours)
{
    // Only exactly 0 gives empty text; 1 to 999 ms give "0:00".
    if (milliseconds == 0)
        return {};
    const std::uint32_t seconds = milliseconds / 1000;
    if (hours == DurationHours::Separate)
        return ClockText(seconds);
    // The largest input fits: 4294967295 ms is 4294967 s, which reads "71582:47".
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

std::string ClockText(std::uint64_t seconds)
{
    char text[32];
    // 3723 s reads "1:02:03": 3723 / 60 is 62 minutes, and 62 % 60 leaves 2.
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, seconds / 60, seconds % 60);
    return text;
}

} // namespace core
