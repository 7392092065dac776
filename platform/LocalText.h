#pragma once

// The program's 8-bit text is the locale's character set, which is UTF-8 on
// every Linux desktop we run on (and what Qt 6 assumes). Pure functions; any
// thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-16 to 8-bit text; a lone surrogate becomes U+FFFD.
std::string utf16ToLocal(std::u16string_view text);

// 8-bit text to UTF-16; each malformed piece becomes U+FFFD (one per maximal
// ill-formed subsequence).
std::u16string localToUtf16(std::string_view text);
// The same appended to out, whose room is used again by many conversions.
void appendLocalAsUtf16(std::u16string &out, std::string_view text);

// The longest start of text of at most maxBytes bytes that does not end
// inside a character. A malformed piece counts as one character.
std::string_view cutAtCharacterBoundary(std::string_view text, std::size_t maxBytes);

} // namespace platform
