#include "CopyReport.h"

namespace core {

namespace {

constexpr std::size_t kMostNamed = 100;

} // namespace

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
        if (entry.Outcome != TCopyOutcome::Failed)
            continue;
        line += named++ == 0 ? " " : "; ";
        line += entry.Title;
        if (!entry.Reason.empty())
            line += " (" + entry.Reason + ")";
    }
    if (failed > named)
        line += "; and " + std::to_string(failed - named) + " more";
    return line;
}

} // namespace core
