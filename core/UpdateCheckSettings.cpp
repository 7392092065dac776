/*
 * Reads the update domain and the scramble key from the settings file. Blanks are trimmed before
 * the key's text is parsed, and a key that does not parse gives way to the default, while the
 * domain has no fallback and may be empty.
 */
#include "UpdateCheckSettings.h"

#include "platform/ProfileFile.h"

namespace core {

namespace {

std::optional<int> HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

std::string_view TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<ScrambleKey> ParseScrambleKey(std::string_view hexDigits)
{
    ScrambleKey key{};
    if (hexDigits.size() != key.size() * 2)
        return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto high = HexDigitValue(hexDigits[2 * i]);
        const auto low = HexDigitValue(hexDigits[2 * i + 1]);
        if (!high || !low)
            return std::nullopt;
        // The first digit of a pair is the high half: "5A" gives 5 << 4 | 10, which is 90.
        key[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return key;
}

UpdateSettings ReadUpdateSettings(const std::filesystem::path &settingsFile)
{
    const platform::ProfileFile file(settingsFile);
    UpdateSettings settings;
    settings.domain = TrimBlanks(file.readString(kUpdateSection, kUpdateDomainKey));
    const std::string keyText = file.readString(kUpdateSection, kUpdateScrambleKeyKey);
    // The default is parsed on each call, even when the file's key is good, and dereferenced
    // untested, so the constant must stay 16 hexadecimal digits.
    settings.key = ParseScrambleKey(TrimBlanks(keyText)).value_or(*ParseScrambleKey(kDefaultScrambleKeyHex));
    return settings;
}

} // namespace core
