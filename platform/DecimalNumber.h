#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

// A number the device (or the environment) writes as text: digits only, no
// sign, no spaces, nothing after them, no overflow; nothing otherwise. Any
// thread.
namespace platform {

inline std::optional<std::uint64_t> decimalNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace platform
