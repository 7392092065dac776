#pragma once

#include <string>

#include "CopyRun.h"

namespace core {

// The songs of run that failed, each with its reason, as one line for the
// error log: "2 of 18 songs not copied: Intro (reason); Outro (reason)". At
// most a hundred are named; the count covers them all. Call while the run.s
// entries hold their outcomes (in RunEnded). Any thread that owns the run.
std::string FailureList(const TCopyRun &run);

} // namespace core
