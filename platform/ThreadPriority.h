#pragma once

// Work beside a critical path (the check of a library while it is read)
// takes a processor mostly when the path leaves one free: on a machine with
// fewer processors than busy threads, equal shares would slow the path as
// much as they sped the work beside it.
namespace platform {

// Lowers the calling thread's priority for the rest of its life, as far as
// the system lets it; it still gets a share on a busy machine, so it ends.
// Only the calling thread, and threads it starts from then on: the others
// of its process keep theirs.
void lowerThisThreadsPriority();

} // namespace platform
