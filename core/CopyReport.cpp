#include "CopyReport.h"

namespace core {

namespace {

constexpr std::size_t kMostNamed = 100;

} // namespace

TSharedFailure SharedFailure(const std::vector<TCopyEntry> &entries)
{
    TSharedFailure shared;
    for (const TCopyEntry &entry : entries) {
        if (entry.Outcome != TCopyOutcome::Failed || !entry.SharedReason)
            continue;
        if (shared.Songs++ == 0) {
            shared.FirstTitle = entry.Title;
            shared.Reason = entry.Reason;
        }
    }
    return shared;
}

std::string FailureList(const TCopyRun &run)
{
    const std::size_t failed = run.Count(TCopyOutcome::Failed);
    const std::size_t songs = run.Entries().size();
    std::string line =
        std::to_string(failed) + " of " + std::to_string(songs) + (songs == 1 ? " song" : " songs") + " not copied:";
    std::size_t named = 0;
    for (const TCopyEntry &entry : run.Entries()) {
        if (named == kMostNamed)
            break;
        if (entry.Outcome != TCopyOutcome::Failed || entry.SharedReason)
            continue;
        line += named++ == 0 ? " " : "; ";
        line += entry.Title;
        if (!entry.Reason.empty())
            line += " (" + entry.Reason + ")";
    }
    // The reason that ended the run is said once, after the others.
    const TSharedFailure shared = SharedFailure(run.Entries());
    if (failed - shared.Songs > named)
        line += "; and " + std::to_string(failed - shared.Songs - named) + " more";
    if (shared.Songs > 0) {
        line += failed == shared.Songs ? " " : "; ";
        line += shared.Songs == 1 ? std::string(shared.FirstTitle)
                                  : std::to_string(shared.Songs) + " songs from " + std::string(shared.FirstTitle) + " on";
        line += " (" + std::string(shared.Reason) + ")";
    }
    return line;
}

} // namespace core
