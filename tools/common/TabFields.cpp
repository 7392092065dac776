#include "TabFields.h"

void AppendEscaped(std::string &out, std::string_view text)
{
    // Plain runs are copied whole; only the four special characters are rewritten.
    for (;;) {
        const std::size_t special = text.find_first_of("\\\t\n\r");
        out.append(text.substr(0, special));
        if (special == std::string_view::npos)
            return;
        switch (text[special]) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default: out += "\\r"; break;
        }
        text.remove_prefix(special + 1);
    }
}

std::string EscapeField(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text);
    return escaped;
}
