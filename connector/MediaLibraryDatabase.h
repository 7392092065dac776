#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "MediaLibraryTables.h"

struct sqlite3;

// Tables that several connections check together, each connection taking
// the next one not yet taken; after a failure none is handed out. Any
// thread; it must outlive the checks.
class TablesToCheck {
public:
    explicit TablesToCheck(std::span<const std::string_view> tables) : tables_(tables) {}

    std::optional<std::string_view> take()
    {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        return index < tables_.size() ? std::optional(tables_[index]) : std::nullopt;
    }
    void giveUp() { next_.store(tables_.size(), std::memory_order_relaxed); }

private:
    std::span<const std::string_view> tables_;
    std::atomic<std::size_t> next_{0};
};

// A private copy of a current iPad's library database (MediaLibrary.sqlitedb
// with its -wal beside it), opened with SQLite for reading only. The copy may
// come from a damaged or hostile device, so the connection is guarded: no
// views, triggers or untrusted schema functions, values longer than
// kMaxValueBytes refused, and every statement interrupted once the deadline
// given to open() has passed. It is never opened "immutable", which would
// ignore the -wal; SQLite may create a -shm beside the copy. A collation that
// the device registers itself (its sort keys) is stood in for by byte order:
// it only orders, and nothing here depends on its order.
//
// Several connections may read the same copy at once, each on its own
// thread. Owns its connection; one thread at a time. Results are SQLite result codes
// (SQLITE_OK is 0).
class MediaLibraryDatabase {
public:
    // Far beyond any real text of a song or the packed members of a
    // playlist; a longer value fails the statement that meets it.
    static constexpr int kMaxValueBytes = 8 << 20;

    MediaLibraryDatabase() = default;
    ~MediaLibraryDatabase();
    MediaLibraryDatabase(const MediaLibraryDatabase &) = delete;
    MediaLibraryDatabase &operator=(const MediaLibraryDatabase &) = delete;

    // A question that every statement asks now and then besides its
    // deadline: true stops it. Set once, before any database is opened; it
    // is asked on the threads that use the databases.
    static void setInterruption(bool (*interrupted)());

    // Opens file; every later statement fails once the budget, counted from
    // now, is spent.
    int open(const std::filesystem::path &file, std::chrono::steady_clock::duration budget);
    // PRAGMA quick_check of each of tables (names of ours) that the
    // database has, with its indexes: SQLITE_OK when each answers "ok",
    // SQLITE_CORRUPT when one finds damage, or the error that stopped it.
    // Pages of no table checked are not looked at.
    int quickCheck(std::span<const std::string_view> tables);
    // The same for the tables this connection takes from tables, until none
    // is left; a failure gives the rest up for every connection.
    int quickCheck(TablesToCheck &tables);
    // The names of the ordinary tables (no views, no virtual tables), in
    // lower case; empty on an error.
    TableNames tableNames();

    // SQLite's words for the last error of the connection, for the log.
    std::string errorMessage() const;

    sqlite3 *handle() const { return db_; }

private:
    // Adds the names tableNames() gives to names; SQLite's result.
    int readTableNames(TableNames &names);

    sqlite3 *db_ = nullptr;
    std::chrono::steady_clock::time_point deadline_{};
};
