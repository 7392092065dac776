/*
 * Scales a byte count down by 1000 per unit and prints it: 12345 becomes "12.3 kB".
 */
#include "ByteSize.h"

#include <cstdio>
#include <iterator>

namespace core {

std::string FormatSize(std::uintmax_t bytes)
{
    constexpr const char *kUnits[] = {"B", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // TB is the last unit, so beyond it the number just grows: 5000 TB prints as "5000.0 TB".
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%ju B", bytes);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

} // namespace core
