/*
 * Runs a SQLite query and hands out its cells, converted from whatever type each one holds. A
 * constructor prepares the statement; the caller then looks up column indexes by name, calls
 * next() before reading each row, and reads cells with integer(), text() or blob(). A failed
 * prepare leaves a null statement, no columns and the error in result_, so lookups give -1, next()
 * gives false and the cell readers give nothing.
 */
#include "TableScan.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

#include <string>
#include <utility>

#include "AsciiText.h"
#include "LibraryBounds.h"
#include "platform/LocalText.h"

TableScan::TableScan(MediaLibraryDatabase &database, const char *fixedQuery)
{
    prepare(database, fixedQuery);
}

TableScan::TableScan(MediaLibraryDatabase &database, std::string_view table,
                     std::initializer_list<std::string_view> columns, std::string_view orderBy)
{
    // Prepared, never stepped: only its column names are read.
    const std::string from = " FROM \"" + std::string(table) + "\"";
    prepare(database, ("SELECT *" + from).c_str());
    // The failed prepare's error stays in result_ for the caller to see.
    if (result_ != SQLITE_OK)
        return;
    // Only our own names go into the query, never the database's.
    std::string wanted;
    // Indexes in the final query follow the order of columns, not the table's: for a and b, with
    // only b in the table, the query selects "b" and its index is 0.
    for (const std::string_view name : columns)
        if (column(name) >= 0)
            wanted += (wanted.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    // Worked out before the statement is finalized, since column() reads the names from it. The
    // order column need not be among the selected ones.
    const std::string order =
        !orderBy.empty() && column(orderBy) >= 0 ? " ORDER BY \"" + std::string(orderBy) + "\"" : std::string();
    sqlite3_finalize(std::exchange(statement_, nullptr));
    // prepare() sets the count only on success, so a stale one would survive a failure of the
    // second prepare.
    columns_ = 0;
    // With none of the wanted columns present, NULL keeps the query valid: it still yields one row
    // for each row of the table.
    prepare(database, ("SELECT " + (wanted.empty() ? std::string("NULL") : wanted) + from + order).c_str());
}

void TableScan::prepare(MediaLibraryDatabase &database, const char *query)
{
    result_ = sqlite3_prepare_v2(database.handle(), query, -1, &statement_, nullptr);
    if (result_ != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        return;
    }
    columns_ = sqlite3_column_count(statement_);
}

TableScan::~TableScan()
{
    sqlite3_finalize(statement_);
}

int TableScan::column(std::string_view name) const
{
    for (int i = 0; i < columns_; ++i) {
        const char *found = sqlite3_column_name(statement_, i);
        if (found != nullptr && equalIgnoringAsciiCase(found, name))
            return i;
    }
    return -1;
}

bool TableScan::next()
{
    // An error is final: once result_ holds one, the statement is not stepped again.
    if (statement_ == nullptr || result_ != SQLITE_OK)
        return false;
    const int stepped = sqlite3_step(statement_);
    if (stepped == SQLITE_ROW)
        return true;
    if (stepped != SQLITE_DONE)
        result_ = stepped;
    return false;
}

namespace {

// A REAL as a cast to INTEGER gives it.
std::optional<std::int64_t> wholeNumber(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // 2^63 is exact as a double but one more than the largest 64-bit integer, and casting a double
    // out of range is undefined, so both ends are clamped before the cast.
    if (value >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// A text that is an integer or a real number in full, blanks around it aside.
std::optional<std::int64_t> numberOfText(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
    // from_chars takes no plus sign.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    const char *end = text.data() + text.size();
    std::int64_t integer = 0;
    // Both parses must consume the whole text. "12" ends here; "12.5" stops at the point, is read
    // again as a real and gives 12; "9223372036854775808" overflows here and comes back from the
    // real clamped to the largest integer.
    if (const auto [stop, error] = std::from_chars(text.data(), end, integer); error == std::errc() && stop == end)
        return integer;
    double real = 0;
    if (const auto [stop, error] = std::from_chars(text.data(), end, real); error == std::errc() && stop == end)
        return wholeNumber(real);
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> TableScan::integer(int column) const
{
    if (!present(column))
        return std::nullopt;
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement_, column);
    case SQLITE_FLOAT:
        return wholeNumber(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT:
        // Braces evaluate their arguments from left to right, so the byte count is taken after the
        // text has been fetched.
        return numberOfText({reinterpret_cast<const char *>(sqlite3_column_text(statement_, column)),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))});
    default:
        return std::nullopt;
    }
}

std::string_view TableScan::text(int column) const
{
    if (!present(column))
        return {};
    // Asked before the text is fetched, because fetching a number as text converts the cell and
    // its reported type can no longer be relied on.
    const int type = sqlite3_column_type(statement_, column);
    if (type == SQLITE_NULL || type == SQLITE_BLOB)
        return {};
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    if (bytes == nullptr) // out of memory
        return {};
    // No real text comes near the cap; a hostile one costs no more than it.
    return platform::cutAtCharacterBoundary({bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))},
                                            librarybounds::kMaxTextBytes);
}

std::span<const std::uint8_t> TableScan::blob(int column) const
{
    if (!present(column) || sqlite3_column_type(statement_, column) != SQLITE_BLOB)
        return {};
    const auto *bytes = static_cast<const std::uint8_t *>(sqlite3_column_blob(statement_, column));
    // SQLite gives a null pointer for a BLOB of length zero too.
    if (bytes == nullptr)
        return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}
