#include "MediaLibraryDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "AsciiText.h"
#include "TableScan.h"

namespace {

// How often, in virtual machine steps, a statement looks at the clock.
constexpr int kStepsBetweenDeadlineChecks = 10000;
constexpr int kBusyWaitMs = 5000;

bool (*interruption)() = nullptr;

int stopAtDeadline(void *deadline)
{
    if (interruption != nullptr && interruption())
        return 1;
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point *>(deadline) ? 1
                                                                                                               : 0;
}

// Byte order, shorter first on a tie: a total order, as SQLite needs.
int compareBytes(void *, int leftBytes, const void *left, int rightBytes, const void *right)
{
    const int common = std::memcmp(left, right, static_cast<std::size_t>(std::min(leftBytes, rightBytes)));
    if (common != 0)
        return common;
    return (leftBytes > rightBytes) - (leftBytes < rightBytes);
}

// An index or column in a collation of the device's own would otherwise fail
// every statement that touches it, quick_check included.
void standInForCollation(void *, sqlite3 *db, int textEncoding, const char *name)
{
    sqlite3_create_collation_v2(db, name, textEncoding, nullptr, compareBytes, nullptr);
}

} // namespace

MediaLibraryDatabase::~MediaLibraryDatabase()
{
    // A read-only connection never checkpoints; closing only lets go.
    sqlite3_close_v2(db_);
}

void MediaLibraryDatabase::setInterruption(bool (*interrupted)())
{
    interruption = interrupted;
}

int MediaLibraryDatabase::open(const std::filesystem::path &file, std::chrono::steady_clock::duration budget)
{
    deadline_ = std::chrono::steady_clock::now() + budget;
    // One thread at a time uses the connection: SQLite's own locks only cost.
    const int result = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK)
        return result;
    // The schema is the device's: nothing of it may run code of ours or loop.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_progress_handler(db_, kStepsBetweenDeadlineChecks, stopAtDeadline, &deadline_);
    sqlite3_collation_needed(db_, nullptr, standInForCollation);
    // Only connections of ours share the copy: one that rebuilds the -wal's
    // index holds the others back for a moment, never for good.
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    return SQLITE_OK;
}

int MediaLibraryDatabase::quickCheck(std::span<const std::string_view> tables)
{
    TablesToCheck all(tables);
    return quickCheck(all);
}

int MediaLibraryDatabase::quickCheck(TablesToCheck &tables)
{
    // A device's library has dozens of tables besides those read, some of
    // them as large as the item tables.
    TableNames present;
    int result = readTableNames(present);
    for (std::optional<std::string_view> table; result == SQLITE_OK && (table = tables.take());) {
        if (*table != "sqlite_master" && !present.contains(*table))
            continue;
        // Only our own names go into the statement, never the database's.
        TableScan check(*this, ("PRAGMA quick_check(\"" + std::string(*table) + "\")").c_str());
        if (!check.next())
            result = check.result() != SQLITE_OK ? check.result() : SQLITE_CORRUPT;
        else if (check.text(0) != "ok")
            result = SQLITE_CORRUPT;
    }
    if (result != SQLITE_OK)
        tables.giveUp();
    return result;
}

std::string MediaLibraryDatabase::errorMessage() const
{
    const char *message = db_ != nullptr ? sqlite3_errmsg(db_) : nullptr;
    return message != nullptr ? message : "it cannot be opened";
}

TableNames MediaLibraryDatabase::tableNames()
{
    TableNames names;
    if (readTableNames(names) != SQLITE_OK)
        names.clear();
    return names;
}

int MediaLibraryDatabase::readTableNames(TableNames &names)
{
    // rootpage 0 marks a virtual table, whose module could do anything.
    TableScan tables(*this, "SELECT name FROM sqlite_master WHERE type = 'table' AND rootpage > 0");
    while (tables.next())
        names.insert(asciiLowerCase(tables.text(0)));
    return tables.result();
}
