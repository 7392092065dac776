#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "MediaLibraryDatabase.h"

// The check of a copy of a current iPad's library before it is believed:
// PRAGMA quick_check of every table the readers look at (kTablesRead),
// shared out over connections of its own, each on a thread of its own, which
// runs behind the read beside it. A library past the song limit has item
// tables four times the size of what is read of them, and one connection
// checking them alone took longer than the read.
//
// Started when made; outcome() and the destructor wait until every
// connection is done. One thread at a time.
class MediaLibraryCheck {
public:
    struct Outcome {
        int result = 0;      // SQLite's result code: 0 (SQLITE_OK) when sound
        std::string message; // SQLite's words for a failure
    };

    MediaLibraryCheck(std::filesystem::path file, std::chrono::steady_clock::duration budget, int connections);
    ~MediaLibraryCheck() = default;
    MediaLibraryCheck(const MediaLibraryCheck &) = delete;
    MediaLibraryCheck &operator=(const MediaLibraryCheck &) = delete;

    // The first failure of a connection, or a sound outcome. Once.
    Outcome outcome();

private:
    Outcome checkShare();

    const std::filesystem::path file_;
    const std::chrono::steady_clock::duration budget_;
    TablesToCheck tables_;
    std::vector<std::future<Outcome>> connections_; // end before what they use
};
