#include "DurationText.h"

#include <cstdio>

namespace core {

std::string DurationText(std::uint32_t milliseconds)
{
    if (milliseconds == 0)
        return {};
    const std::uint32_t seconds = milliseconds / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

} // namespace core
