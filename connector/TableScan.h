#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "MediaLibraryDatabase.h"

struct sqlite3_stmt;

// Steps through the rows of one fixed query (a literal of ours, never text
// from the database) and finds its columns by name, so a table is read with
// whatever columns this iOS release gave it. Values are read by what they
// hold, never trusted to have the declared type.
//
// Borrows the database, which must outlive it; one thread at a time. The
// views it returns live until the next call of next().
class TableScan {
public:
    TableScan(MediaLibraryDatabase &database, const char *fixedQuery);
    // The rows of table (a name of ours), with only those of columns (names
    // of ours) that this table has: SQLite then decodes no other column of
    // a row, where a device's tables have dozens. Ordered by the column
    // orderBy when given and the table has it (free for its rowid).
    TableScan(MediaLibraryDatabase &database, std::string_view table, std::initializer_list<std::string_view> columns,
              std::string_view orderBy = {});
    ~TableScan();
    TableScan(const TableScan &) = delete;
    TableScan &operator=(const TableScan &) = delete;

    // The index of the column of that name (ASCII letters in any case), or
    // -1 when the query has none.
    int column(std::string_view name) const;
    // Moves to the next row; false at the end or on an error.
    bool next();
    // SQLITE_OK, or the error that ended the scan (also a failed prepare).
    int result() const { return result_; }
    // No error so far: after the last row, the whole query was read.
    bool completed() const { return result_ == 0; }

    // A number as SQLite converts it to an integer: an INTEGER, a REAL
    // (truncated toward zero, held to 64 bits) or a TEXT that is a number in
    // full (blanks around it allowed); nothing for NULL, a BLOB, any other
    // text, a REAL that is no number, or a missing column (-1). Devices
    // declare some counts REAL (a duration in milliseconds).
    std::optional<std::int64_t> integer(int column) const;
    // A TEXT value, or a number in SQLite's text form; empty for NULL, a
    // BLOB or a missing column. Bytes as stored, not checked to be UTF-8,
    // cut at a character boundary to librarybounds::kMaxTextBytes.
    std::string_view text(int column) const;
    // A BLOB value; empty for any other type or a missing column.
    std::span<const std::uint8_t> blob(int column) const;

private:
    void prepare(MediaLibraryDatabase &database, const char *query);
    bool present(int column) const { return statement_ != nullptr && column >= 0 && column < columns_; }

    sqlite3_stmt *statement_ = nullptr;
    int columns_ = 0;
    int result_ = 0;
};
