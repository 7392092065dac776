/*
 * Holds the shown switch and width of the optional grid columns, and moves them to and from the
 * settings file. States runs parallel to kColumns, place by place, while callers pass grid column
 * numbers, which IndexOf translates. The constructor fills in usable defaults, so Read may be left
 * out.
 */
#include "SongGridColumns.h"

#include <string>

#include "platform/ProfileFile.h"

namespace {

std::string WidthKey(std::string_view key)
{
    return std::string(key) + "Width";
}

bool Fits(int width)
{
    return width >= TSongGridColumns::kNarrowest && width <= TSongGridColumns::kWidest;
}

} // namespace

TSongGridColumns::TSongGridColumns()
{
    for (std::size_t n = 0; n < kColumns.size(); ++n)
        States[n].width = kColumns[n].defaultWidth;
}

void TSongGridColumns::Read(const platform::ProfileFile &settings)
{
    for (std::size_t n = 0; n < kColumns.size(); ++n) {
        const Column &column = kColumns[n];
        // A missing key reads as 0, hidden; any other number counts as shown.
        States[n].shown = settings.readInteger(kSection, column.key, 0) != 0;
        const int width = settings.readInteger(kSection, WidthKey(column.key), column.defaultWidth);
        // With Time, a saved 5 or 3000 becomes 56, while 8 and 2000 are kept.
        States[n].width = Fits(width) ? width : column.defaultWidth;
    }
}

bool TSongGridColumns::Write(platform::ProfileFile &settings) const
{
    for (std::size_t n = 0; n < kColumns.size(); ++n) {
        // The first failure ends the loop, so columns before it may already have been written to
        // settings.
        if (!settings.writeInteger(kSection, kColumns[n].key, States[n].shown ? 1 : 0) ||
            !settings.writeInteger(kSection, WidthKey(kColumns[n].key), States[n].width))
            return false;
    }
    return true;
}

std::optional<std::size_t> TSongGridColumns::IndexOf(int column)
{
    // Grid column 13 gives place 1, as Track is the second entry; column 5 gives nothing.
    for (std::size_t n = 0; n < kColumns.size(); ++n)
        if (kColumns[n].column == column)
            return n;
    return std::nullopt;
}

bool TSongGridColumns::Shown(int column) const
{
    const auto n = IndexOf(column);
    return n && States[*n].shown;
}

void TSongGridColumns::SetShown(int column, bool shown)
{
    if (const auto n = IndexOf(column))
        States[*n].shown = shown;
}

bool TSongGridColumns::AnyShown() const
{
    for (const State &state : States)
        if (state.shown)
            return true;
    return false;
}

int TSongGridColumns::Width(int column) const
{
    const auto n = IndexOf(column);
    return n ? States[*n].width : 0;
}

void TSongGridColumns::SetWidth(int column, int width)
{
    const auto n = IndexOf(column);
    // Read and the constructor store only fitting widths too, so Write never saves one that Read
    // would turn down.
    if (n && Fits(width))
        States[*n].width = width;
}
