#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Letter case of ASCII letters only, as SQLite compares names and as file
// name extensions are written; other bytes stay as they are. Any thread.

inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

inline bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && equalIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

inline std::string asciiLowerCase(std::string_view text)
{
    std::string lower(text.size(), '\0');
    std::transform(text.begin(), text.end(), lower.begin(), asciiLower);
    return lower;
}

inline std::string asciiUpperCase(std::string_view text)
{
    std::string upper(text.size(), '\0');
    std::transform(text.begin(), text.end(), upper.begin(), asciiUpper);
    return upper;
}
