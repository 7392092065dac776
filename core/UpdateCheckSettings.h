#pragma once

// The settings of the update check, kept in section "Update" of the settings
// file: "Domain", the maker's domain (empty: no update service, nothing is
// ever sent), and "Key", the scramble key as 16 hexadecimal digits, the 8
// key bytes in order. Safe on any thread; each call reads the file afresh.

#include "UpdateCheck.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view kUpdateSection = "Update";
inline constexpr std::string_view kUpdateDomainKey = "Domain";
inline constexpr std::string_view kUpdateScrambleKeyKey = "Key";
inline constexpr std::string_view kDefaultScrambleKeyHex = "5A3C96E1B2477D08";

struct UpdateSettings {
    std::string domain; // blanks around it removed; empty when not set
    ScrambleKey key{};
};

// 16 hexadecimal digits (either case) as 8 key bytes; nothing for any other text.
std::optional<ScrambleKey> ParseScrambleKey(std::string_view hexDigits);

// The settings as found in the settings file; a missing file, section or
// value gives the defaults, and so does a "Key" that is not 16 digits.
UpdateSettings ReadUpdateSettings(const std::filesystem::path &settingsFile);

} // namespace core
