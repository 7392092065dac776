#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// Of nice's range 0 to 19: about a quarter of the share of a thread at 0.
constexpr int kBesideNice = 5;

} // namespace

void lowerThisThreadsPriority()
{
    // On Linux a nice value belongs to the thread named by its id.
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    // Refused only by a system that keeps priorities fixed: the thread then
    // runs as it would have.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), current + kBesideNice);
}

} // namespace platform
