/*
 * Condenses a run's entries into one line of text. FailureList adds its parts in order: songs that
 * failed on their own, the group SharedFailure gathers, then songs left lost or terminated.
 * TCopyRun counts settled entries alone while the loops here read the whole queue, so the figures
 * agree once the run has settled everything, as it has when RunEnded is called.
 */
#include "CopyReport.h"

#include <algorithm>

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
        // The old count is tested, so the first match supplies the title and reason for the group;
        // EndWithTheRestFailed gives them all the same reason.
        if (shared.Songs++ == 0) {
            shared.FirstTitle = entry.Title;
            shared.Reason = entry.Reason;
        }
    }
    return shared;
}

bool NotCopiedForAReason(const TCopyRun &run)
{
    return std::any_of(run.Entries().begin(), run.Entries().end(), [](const TCopyEntry &entry) {
        // A plain Stop leaves Reason empty, but OnConnectorGone fills it in even when a stopped
        // run then ends as Terminated.
        return entry.Outcome == TCopyOutcome::Failed || entry.Outcome == TCopyOutcome::Lost ||
               (entry.Outcome == TCopyOutcome::Terminated && !entry.Reason.empty());
    });
}

std::string FailureList(const TCopyRun &run)
{
    const TRunCounts counts = run.Counts();
    const std::size_t notCopied = counts.Songs - counts.Copied - counts.AlreadyThere;
    std::string line = std::to_string(notCopied) + " of " + std::to_string(counts.Songs) +
                       (counts.Songs == 1 ? " song" : " songs") + " not copied:";
    bool first = true;
    const auto add = [&](const std::string &part) {
        line += first ? " " : "; ";
        line += part;
        first = false;
    };
    std::size_t named = 0;
    for (const TCopyEntry &entry : run.Entries()) {
        if (named == kMostNamed)
            break;
        if (entry.Outcome != TCopyOutcome::Failed || entry.SharedReason)
            continue;
        ++named;
        add(entry.Reason.empty() ? entry.Title : entry.Title + " (" + entry.Reason + ")");
    }
    // The reason that ended the run is said once, after the others.
    const TSharedFailure shared = SharedFailure(run.Entries());
    // Failed includes the shared failures, which get their own part: 130 failed, 10 of them shared
    // and 100 named, gives "and 20 more".
    if (counts.Failed - shared.Songs > named)
        add("and " + std::to_string(counts.Failed - shared.Songs - named) + " more");
    if (shared.Songs > 0)
        add((shared.Songs == 1 ? std::string(shared.FirstTitle)
                               : std::to_string(shared.Songs) + " songs from " + std::string(shared.FirstTitle) + " on") +
            " (" + std::string(shared.Reason) + ")");
    // Songs the end of the run left behind, by how it ended.
    for (const auto &[outcome, text] : {std::pair{TCopyOutcome::Lost, kLostConnectionText},
                                        std::pair{TCopyOutcome::Terminated, kCopyTerminatedText}}) {
        // A run ends in one way, so at most one of the two outcomes adds a part.
        const std::size_t left = run.Count(outcome);
        if (left == 0)
            continue;
        std::string part = std::to_string(left) + (left == 1 ? " song: " : " songs: ") + std::string(text);
        // Why, where the run knows (its connector went away).
        const auto &entries = run.Entries();
        // The first reason found speaks for the group. In a lost run it may come from a copy that
        // failed before the loss was known, since such an entry keeps its reason when it turns
        // Lost.
        const auto why = std::find_if(entries.begin(), entries.end(), [outcome](const TCopyEntry &entry) {
            return entry.Outcome == outcome && !entry.Reason.empty();
        });
        if (why != entries.end())
            part += " (" + why->Reason + ")";
        add(part);
    }
    return line;
}

} // namespace core
