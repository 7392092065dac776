/*
 * Checks one shared list of tables from several threads, each with its own connection taking the
 * next table left. A failure uses the list up, so the other threads stop after the table at hand,
 * and outcome() waits for them all and keeps the first failure in connection order.
 */
#include "MediaLibraryCheck.h"

#include <sqlite3.h>

#include "MediaLibraryTables.h"
#include "platform/ThreadPriority.h"

MediaLibraryCheck::MediaLibraryCheck(std::filesystem::path file, std::chrono::steady_clock::duration budget,
                                     int connections)
    : file_(std::move(file)), budget_(budget), tables_(kTablesRead)
{
    for (int i = 0; i < connections; ++i)
        connections_.push_back(std::async(std::launch::async, &MediaLibraryCheck::checkShare, this));
}

MediaLibraryCheck::Outcome MediaLibraryCheck::outcome()
{
    Outcome outcome;
    for (std::future<Outcome> &connection : connections_) {
        Outcome checked = connection.get();
        if (outcome.result == SQLITE_OK)
            outcome = std::move(checked);
    }
    return outcome;
}

MediaLibraryCheck::Outcome MediaLibraryCheck::checkShare()
{
    platform::lowerThisThreadsPriority();
    MediaLibraryDatabase database;
    Outcome outcome{database.open(file_, budget_), {}};
    if (outcome.result == SQLITE_OK)
        outcome.result = database.quickCheck(tables_);
    else
        tables_.giveUp();
    // Taken now, because the connection that holds the message closes when this function returns.
    if (outcome.result != SQLITE_OK)
        outcome.message = database.errorMessage();
    return outcome;
}
