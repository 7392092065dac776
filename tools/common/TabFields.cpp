#include "TabFields.h"

#include <algorithm>

namespace {

// Backslash and the control characters: separators, and what a terminal would
// take for commands (a device's texts are outside input).
bool Special(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\\';
}

} // namespace

bool NeedsEscaping(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), Special);
}

void AppendEscaped(std::string &out, std::string_view text)
{
    // Plain runs are copied whole; only the special characters are rewritten.
    for (;;) {
        const auto special = std::find_if(text.begin(), text.end(), Special);
        out.append(text.begin(), special);
        if (special == text.end())
            return;
        switch (*special) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(*special);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
        }
        text.remove_prefix(static_cast<std::size_t>(special - text.begin()) + 1);
    }
}

std::string EscapeField(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text);
    return escaped;
}
