/*
 * Cuts the bytes of a language file into lines and answers lookups by line index. The two free
 * functions read through one file-wide pointer, so the table given to setCurrent must stay alive
 * until another table or null is set.
 */
#include "LngTexts.h"

#include <fstream>
#include <iterator>

namespace {
const LngTexts *currentTable = nullptr;
}

std::vector<std::string> LngTexts::splitLines(std::string_view bytes)
{
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // Either character ends a line, and an empty line is kept so later ids don't shift: "a",
        // CR LF, CR LF, "b" gives "a", "" and "b".
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        // Only CR directly followed by LF is one break; LF then CR is two, with an empty line
        // between.
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

void LngTexts::LoadLngFile(const std::filesystem::path &file)
{
    // Cleared before the open, so a failed load leaves no texts of the earlier file.
    lines_.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    lines_ = splitLines(bytes);
}

std::string LngTexts::text(int id, std::string_view defaultText) const
{
    if (id >= 0 && static_cast<std::size_t>(id) < lines_.size() && !lines_[id].empty())
        return lines_[id];
    return std::string(defaultText);
}

void LngTexts::setCurrent(const LngTexts *table)
{
    currentTable = table;
}

const LngTexts *LngTexts::current()
{
    return currentTable;
}

QString GetLngText(int id, const char *defaultText)
{
    if (!currentTable)
        return QString::fromUtf8(defaultText);
    return QString::fromStdString(currentTable->text(id, defaultText));
}

std::string GetLngText8(const LngText &entry)
{
    return currentTable ? currentTable->text(entry.id, entry.english) : std::string(entry.english);
}
