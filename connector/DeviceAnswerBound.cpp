/*
 * Settles one wait limit for the whole process and words it in seconds for messages.
 */
#include "DeviceAnswerBound.h"

#include <cstdlib>
#include <optional>

#include "platform/DecimalNumber.h"

namespace deviceanswerbound {

namespace {

std::uint32_t boundFromEnvironment()
{
    const char *text = std::getenv("CORVISKLINK_DEVICE_ANSWER_MS");
    const std::optional<std::uint64_t> value = text != nullptr ? platform::decimalNumber(text) : std::nullopt;
    // Unreadable text, 0 and values from 15000 up all give the default; what remains fits 32 bits.
    return value && *value > 0 && *value < kDefaultMs ? static_cast<std::uint32_t>(*value) : kDefaultMs;
}

} // namespace

std::uint32_t milliseconds()
{
    static const std::uint32_t bound = boundFromEnvironment();
    return bound;
}

std::string text()
{
    const std::uint32_t ms = milliseconds();
    std::string seconds = std::to_string(ms / 1000);
    if (const std::uint32_t rest = ms % 1000; rest != 0) {
        // Adding 1000 keeps leading zeros: 2050 ms leaves 50, then "1050", "050" and "05", giving
        // "2.05 s".
        std::string fraction = std::to_string(1000 + rest).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        seconds += "." + fraction;
    }
    return seconds + " s";
}

} // namespace deviceanswerbound
