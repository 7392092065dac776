#pragma once

#include <cstdint>
#include <string>

namespace core {

// A playing time as "m:ss", whole seconds (cut, not rounded), minutes
// without a bound ("75:03"); empty for 0, which the database uses for
// "unknown". Thread-safe.
std::string DurationText(std::uint32_t milliseconds);

} // namespace core
