#include "CopyReport.h"

namespace core {

namespace {

constexpr std::size_t kMostNamed = 100;

} // namespace

std::string FailureList(const TCopyRun &run)
{
    const std::size_t failed = run.Count(TCopyOutcome::Failed);
    std::string line = std::to_string(failed) + " of " + std::to_string(run.SongTitles().size()) +
                       (run.SongTitles().size() == 1 ? " song" : " songs") + " not copied:";
    std::size_t named = 0;
    for (std::size_t index = 0; index < run.Outcomes().size() && named < kMostNamed; ++index) {
        if (run.Outcomes()[index] != TCopyOutcome::Failed)
            continue;
        line += named++ == 0 ? " " : "; ";
        line += run.SongTitles()[index];
        const std::string &reason = run.FailureReasons()[index];
        if (!reason.empty())
            line += " (" + reason + ")";
    }
    if (failed > named)
        line += "; and " + std::to_string(failed - named) + " more";
    return line;
}

} // namespace core
