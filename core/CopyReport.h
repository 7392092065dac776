#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "CopyRun.h"

namespace core {

// The songs of a run that failed for the reason that ended it
// (TCopyEntry::SharedReason): how many, the first of them, and the reason.
// Views into the entries.
struct TSharedFailure {
    std::size_t Songs = 0;
    std::string_view FirstTitle;
    std::string_view Reason;
};
TSharedFailure SharedFailure(const std::vector<TCopyEntry> &entries);

// The songs of run that were not copied, as one line for the error log: each
// that failed with its reason, "4 of 18 songs not copied: Intro (reason);
// Outro (reason)". At most a hundred are named; the count covers them all.
// The songs that failed for the reason that ended the run come next, that
// reason said once: "...; 12 songs from Outro on (reason)"; then those the
// run's end left behind: "...; 2 songs: Lost iPad Connection.", with the
// reason where the run knows one. Call while
// the run's entries hold their outcomes (in RunEnded). Any thread that owns
// the run.
std::string FailureList(const TCopyRun &run);

// Whether a song of run was not copied for something other than a Stop: a
// failure, a loss, or a reason the run knows (its connector went away).
bool NotCopiedForAReason(const TCopyRun &run);

} // namespace core
